# Thin wrapper over CMake presets: the README's two set-up commands.
#   make run   build (release), start a local records server, open the game
#   make test  install dependencies, build with sanitizers, run every test
#   make fuzz  build the libFuzzer programs (clang) and run each one for
#              FUZZ_SECONDS, FUZZ_JOBS at a time; fails on any finding
JOBS ?= $(shell nproc)
# The build's own progress lines only, not make's directory changes.
MAKEFLAGS += --no-print-directory
DATA_DIR ?= $(CURDIR)/.data
RECORDS_ADDR ?= 127.0.0.1:8723
FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= 1

.PHONY: all deps release debug asan clang run test bench fuzz format clean web web-run

all: release

deps:
	@scripts/install-deps

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

run: release
	@DATA_DIR="$(DATA_DIR)" RECORDS_ADDR="$(RECORDS_ADDR)" BUILD_DIR=build/release scripts/run-local

# Clang 14 (the web build's compiler) with warnings as errors: every
# program, test and benchmark must build with it too.
clang: deps
	cmake --preset clang >/dev/null
	cmake --build --preset clang -j $(JOBS)

test: asan clang
	ctest --preset asan

# The game as a browser page in build/web/ (docs/web.md).
web: deps
	@scripts/install-web-deps
	@scripts/build-web $(JOBS)

# Serves build/web and a records server (allowing the page's origin) and
# prints the address to open. WEB_HOST=0.0.0.0 lets a phone on the network in.
WEB_HOST ?= 127.0.0.1
WEB_PORT ?= 8080
WEB_RECORDS_PORT ?= 8724
web-run: web release
	@DATA_DIR="$(DATA_DIR)" WEB_HOST="$(WEB_HOST)" WEB_PORT="$(WEB_PORT)" \
	  WEB_RECORDS_PORT="$(WEB_RECORDS_PORT)" BUILD_DIR=build/release scripts/run-web

bench: release
	@scripts/run-benchmarks build/release

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(FUZZ_JOBS) scripts/run-fuzzers build/fuzz

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
