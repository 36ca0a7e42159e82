# The two set-up commands of a fresh Debian 12 machine:
#   make run    installs what is missing, builds the program and the tools of the README's first
#               session (no test, no benchmark), starts QUILLON2007 on $QUILLON_HOME
#   make test   installs what is missing, builds everything, runs the tests
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
QUILLON_HOME ?= $(HOME)/.local/share/Tarnwell/QUILLON
JOBS ?= $(shell nproc)
SHELL := /bin/bash

.PHONY: all setup configure build build-app run test bench sanitize fuzz clean

all: build

setup:
	@scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program (which puts the stand-in SPAN calculator `spancalc` beside itself) and the trade-file
# generator and price server of the README's first session.
APP_TARGETS = quillon2007 tradefilegen priceserver
build-app: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(APP_TARGETS)

run: build-app
	QUILLON_HOME="$(QUILLON_HOME)" $(BUILD)/app/quillon2007

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@scripts/bench.sh $(BUILD)

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
sanitize: setup
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLON_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure -j $(JOBS)

# Each fuzz target runs for FUZZ_SECONDS on its seeds in tests/fixtures/fuzz/.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = traderecord pricefeed numbers dates timedload spanresult settlement
fuzz: setup
	CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLON_FUZZ=ON -DQUILLON_GUI=OFF -DQUILLON_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
	cmake --build build-fuzz -j $(JOBS)
	@set -o pipefail; for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t && \
	  echo "== fuzz_$$t ($(FUZZ_SECONDS) s)" && \
	  build-fuzz/tests/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=1024 \
	    -max_len=70000 -print_final_stats=1 build-fuzz/corpus/$$t tests/fixtures/fuzz/$$t 2>&1 | tail -n 4 || exit 1; \
	done

clean:
	rm -rf $(BUILD)
