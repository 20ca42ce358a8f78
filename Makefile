# Entry points: `make demo` runs the demo, `make test` builds everything and runs the whole suite.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup configure build demo test test-long bench fuzz install update-exports clean

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the library and the demo: the suites and benchmarks take minutes on a small machine.
demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target example_demo
	@$(BUILD)/examples/demo

# Sweeps that take minutes carry the CTest label `long`; `make test` leaves them out.
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 -LE long

test-long: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 3600 -L long

bench: build
	@for b in $(BUILD)/bench/*; do echo "== $$b"; $$b; done

# The libFuzzer harnesses of fuzz/ (clang, into build-fuzz/), FUZZ_TIME seconds each, two at a
# time; FUZZ="utf8 path" runs only those.
FUZZ_TIME ?= 30
FUZZ ?=
fuzz: setup
	@JOBS=$(JOBS) fuzz/run.sh $(FUZZ_TIME) $(FUZZ)

# The library, its headers, the CMake package and kelp.pc under PREFIX (tests and tools stay here).
PREFIX ?= /usr/local
install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kelp
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Rewrites library/libkelp.exports from the library as built now; the test abi.exports fails until
# a change to the exported symbols is recorded this way (commit the list with the change).
update-exports: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kelp
	@scripts/exports update $(BUILD)/libkelp.so

clean:
	rm -rf $(BUILD)
