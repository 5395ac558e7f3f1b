# make test: installs what is missing, builds, runs every test (plain and sanitized), fuzzes.
# make demo: installs, builds, and runs the link's background job on a demo link folder.
# make screenshots: pictures of the window into docs/screenshots/ (Xvfb).
.PHONY: all deps build test test-plain test-asan fuzz demo screenshots format format-check \
    naming-check clean

JOBS ?= $(shell nproc)
# 1: a leak fails the sanitized tests, save those tests/lsan-suppressions.txt names; 0: no check.
ASAN_DETECT_LEAKS ?= 1
CMAKE_FLAGS ?=

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

test-plain: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer. Leaks
# inside Firebird's client and the iconv tables it opens are suppressed, each for its reason, in
# tests/lsan-suppressions.txt; any other leak fails the test whose process made it.
# intercept_tls_get_addr=0: up to GCC 13 the runtime's __tls_get_addr interceptor takes a thread
# block whose address ends in a certain offset for an old glibc header and reads a wild address
# from it, so LeakSanitizer's tracer dies at exit (signal 11) in some builds and not others. With
# the interceptor off, thread blocks of loaded libraries are still found, as the dynamic
# linker's allocations.
test-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTERVANO_SANITIZE=ON \
	    -DTERVANO_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=$(ASAN_DETECT_LEAKS):abort_on_error=1:intercept_tls_get_addr=0 \
	    UBSAN_OPTIONS=print_stacktrace=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan-suppressions.txt:print_suppressions=0 \
	    ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The formatting first (it takes seconds), then the optimised build (the one `make demo` runs)
# with its tests, the names of that build's sources, every test again under the sanitizers,
# then the fuzz targets.
test: format-check test-plain naming-check test-asan fuzz

# The fuzz targets (libFuzzer, clang), each run for a bounded time.
FUZZ_SECONDS ?= 20
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    -DTERVANO_FUZZ=ON -DTERVANO_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	scripts/run-fuzzers.sh build-fuzz/bin $(FUZZ_SECONDS)

demo: build
	scripts/demo.sh

# Pictures of the window for the README: the real program under Xvfb on fresh demo folders.
screenshots: build
	scripts/screenshots.sh build/bin docs/screenshots

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails on any source that `make format` would change.
format-check: deps
	scripts/check-format.sh

# Fails on any name that breaks the naming rule of the README (.clang-tidy states it).
naming-check: deps
	JOBS=$(JOBS) scripts/check-naming.sh build

clean:
	rm -rf build build-asan build-fuzz
