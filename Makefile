# make run   : installs what is missing, builds, runs the game
# make test  : installs what is missing, builds with sanitizers, runs every test; builds the
#              fuzz targets with clang and runs each over its saved inputs
# On a machine without make, ./run.sh and ./test.sh install it first and then come here.
JOBS ?= $(shell nproc)
# The game in its window, until it is closed (without a display it says so and runs on
# without one). ARGS="--headless --seconds 30" is the old default.
ARGS ?=

.PHONY: run test bench setup clean

setup:
	@bash tools/setup.sh

build/release/gearloft: setup
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DGEARLOFT_TESTS=OFF -DGEARLOFT_BENCH=OFF >/dev/null
	@cmake --build build/release -j $(JOBS) --target gearloft

run: build/release/gearloft
	./build/release/gearloft $(ARGS)

test: setup
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGEARLOFT_WERROR=ON -DGEARLOFT_SANITIZE=ON -DGEARLOFT_BENCH=OFF >/dev/null
	@cmake --build build/test -j $(JOBS)
	@bash tools/fuzz.sh -c -j $(JOBS)
	@cd build/test && SDL_AUDIODRIVER=dummy ctest -j $(JOBS) --output-on-failure

bench: setup
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DGEARLOFT_TESTS=OFF >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/bench_*; do $$b; done

clean:
	rm -rf build
