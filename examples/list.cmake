# The examples, each NAME.cpp: wendril-NAME on Linux (examples/CMakeLists.txt) and WNAME.COM on
# DOS (dos/CMakeLists.txt). A new example is one more name here.
set(wendril_examples keys view menu type)
