# The two commands of the README, and the benchmarks. All install what is
# missing first.
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
BENCH_BUILD_DIR ?= build-rel
FUZZ_BUILD_DIR ?= build-fuzz
JOBS ?= $(shell nproc)
# make build (and so make run) and the test build compile each folder's
# sources in the same batches (cmake/TavloUnity.cmake): a first build is
# shorter and the program run is compiled as the tested one. UNITY=OFF
# compiles file by file.
UNITY ?= ON
# make bench: BENCH=<name> runs one benchmark; BENCH_ARGS pass through to each.
BENCH ?=
BENCH_ARGS ?=

# Every build goes through ccache when it is there (install-deps brings it).
# Paths are hashed relative to the repository and the working directory not
# at all, so a fresh clone elsewhere on the machine reuses the objects of a
# build of the same sources; the sloppiness lets precompiled headers hit.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE ?= 20G
# QtTest gives every test object its folders as definitions that nothing of
# ours reads (they serve QFINDTESTDATA and QTEST_MAIN, which we do not use).
export CCACHE_IGNOREOPTIONS := -DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*

.PHONY: run build test test-build simulate fuzz fuzz-build bench bench-build deps format format-check clean

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLO_BUILD_TESTS=OFF -DTAVLO_BUILD_BENCH=OFF -DTAVLO_UNITY=$(UNITY)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/tavlo

# The sanitizer build turns warnings in our own code into errors
# (TAVLO_WERROR, cmake/TavloWarnings.cmake).
test-build: deps
	cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVLO_SANITIZE=ON -DTAVLO_UNITY=$(UNITY)
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)

test: format-check test-build fuzz-build
	cd $(TEST_BUILD_DIR) && QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
		ctest --output-on-failure --no-tests=error -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_BUILD_DIR)

# The seeded simulation of computers syncing through one folder
# (tests/sync/SimWorld.h), over as many seeds as asked: SEEDS seeds from
# FIRST_SEED, STEPS steps each, JOBS at once. It prints a progress line and
# each failing seed with its steps, and fails when any seed does. It runs an
# optimised build of its own, without sanitizers and with every assertion
# kept (no NDEBUG, Q_ASSERT forced on); the fixed seeds of make test run in
# the sanitizer build.
SIM_BUILD_DIR ?= build-sim
SEEDS ?= 200
FIRST_SEED ?= 1
STEPS ?= 150
simulate: deps
	cmake -S . -B $(SIM_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		"-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -UNDEBUG -DQT_FORCE_ASSERTS" \
		-DTAVLO_SANITIZE=OFF -DTAVLO_BUILD_BENCH=OFF -DTAVLO_UNITY=$(UNITY)
	cmake --build $(SIM_BUILD_DIR) -j $(JOBS) --target tavlo_tests_sync
	scripts/simulate-sync $(SIM_BUILD_DIR)/tests/sync/tavlo_tests_sync $(FIRST_SEED) $(SEEDS) $(STEPS) $(JOBS)

# The readers of outside input under libFuzzer (clang), in a build of their own.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DTAVLO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS)

fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD_DIR)

# Benchmark figures mean something only from an optimised build without
# sanitizers; make test builds the benchmarks too but never runs them.
bench-build: deps
	cmake -S . -B $(BENCH_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLO_SANITIZE=OFF -DTAVLO_BUILD_TESTS=OFF -DTAVLO_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD_DIR) -j $(JOBS) --target tavlo_benchmarks

bench: bench-build
	@set -e; cd $(BENCH_BUILD_DIR)/bench; \
	names="$(BENCH)"; \
	if [ -z "$$names" ]; then names=$$(find . -maxdepth 1 -type f -perm -u+x -name 'bench_*' -printf '%f\n' | sort); fi; \
	home=$$(mktemp -d); trap 'rm -rf "$$home"' EXIT; \
	for name in $$names; do \
		if [ ! -x "./$$name" ]; then echo "no benchmark $$name in $(BENCH_BUILD_DIR)/bench" >&2; exit 1; fi; \
		echo "== $$name"; \
		QT_QPA_PLATFORM=offscreen TAVLO_HOME="$$home" "./$$name" $(BENCH_ARGS); \
	done

# The C++ of src/, tests/, bench/, fuzz/ and tools/ in clang-format 14's
# format (.clang-format): make format writes it, make format-check names each
# file that is not in it and fails (scripts/check-format).
format: deps
	scripts/check-format --fix

format-check: deps
	scripts/check-format

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(BENCH_BUILD_DIR) $(FUZZ_BUILD_DIR) $(SIM_BUILD_DIR)
