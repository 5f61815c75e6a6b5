#!/usr/bin/env bash
# Builds the fuzz targets as the README does (clang, Ninja, a build folder of their own), then runs each
# on a few inputs. Exits 77 (skipped) where clang cannot link a libFuzzer program.
#   build_fuzz_targets.sh <source folder> <build folder> <clang> <clang++> [compiler launcher]
set -euo pipefail
source_dir=$1 build_dir=$2 cc=$3 cxx=$4 launcher=${5:-}

mkdir -p "$build_dir"
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$build_dir/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$build_dir/probe.cpp" -o "$build_dir/probe" \
    2>"$build_dir/probe.log"; then
    cat "$build_dir/probe.log"
    echo "skipped: $cxx cannot link a libFuzzer program (Debian package libclang-rt-14-dev)"
    exit 77
fi

launchers=()
if [ -n "$launcher" ]; then
    launchers=(-DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher")
fi
tree=$build_dir/tree
CC=$cc CXX=$cxx cmake -S "$source_dir" -B "$tree" -G Ninja "${launchers[@]}" >"$build_dir/configure.log" ||
    { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$tree" --parallel 4 --target fuzz_recipe fuzz_bk3d fuzz_obj

# A few hundred inputs each, from an empty corpus: the targets start, read and stop. The mesh readers'
# scratch files go to a folder of the check's own.
mkdir -p "$build_dir/tmp"
export TMPDIR=$build_dir/tmp
for target in native/tests/fuzz/fuzz_recipe host/tests/fuzz/fuzz_bk3d host/tests/fuzz/fuzz_obj; do
    corpus=$build_dir/corpus/$(basename "$target")
    rm -rf "$corpus" && mkdir -p "$corpus"
    "$tree/$target" -runs=300 -seed=1 -rss_limit_mb=2048 "$corpus"
done
