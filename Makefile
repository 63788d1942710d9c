# The two commands of the README: `make run` starts the demo, `make check` builds and runs every test,
# once in a normal build and once under AddressSanitizer + UndefinedBehaviorSanitizer.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30

.PHONY: all run dos check deps test test-asan test-tsan format-check tidy bench fuzz fuzz-smoke package-test clean

all: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: all
	cd demo && ../build/default/demo/wendril-demo

# The DOS program (WENDRIL.COM beside WENDRIL.HLP) and the DOS test programs, in build/dos/.
dos: deps
	cmake -S dos -B build/dos --toolchain $(CURDIR)/cmake/dos-i386.cmake
	cmake --build build/dos -j $(JOBS)

deps:
	@tools/check-deps

check: deps format-check tidy test test-asan test-tsan package-test fuzz-smoke
	@echo "make check: all passed"

test: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The terminal host's threads and signals under ThreadSanitizer: the areas that run programs in a
# terminal (see WENDRIL_TEST_AREAS in the preset).
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

format-check:
	@tools/format-check

# clang-tidy over the libraries' sources, from the default build's compile database (configuring
# is enough: no build needed).
tidy: deps
	cmake --preset default
	tools/tidy build/default $(JOBS)

package-test: all
	tools/package-test build/default

bench: all
	tools/bench build/default

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	tools/fuzz build/fuzz $(FUZZ_SECONDS)

fuzz-smoke: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	tools/fuzz build/fuzz 30

clean:
	rm -rf build
