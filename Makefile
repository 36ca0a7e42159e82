# The two set-up commands of a fresh Debian 12 machine:
#   make run    installs what is missing, builds, starts QUILLON2007 on $QUILLON_HOME
#   make test   installs what is missing, builds, runs the tests
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
QUILLON_HOME ?= $(HOME)/.local/share/Tarnwell/QUILLON
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench clean

all: build

setup:
	@scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	QUILLON_HOME="$(QUILLON_HOME)" $(BUILD)/app/quillon2007

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)
