#!/usr/bin/env bash
# Builds the static Windows x86-64 libraries the plug-in links, into a sysroot:
#     bash tools/windows/deps.sh PREFIX
# PREFIX gets include/, lib/ (pkgconfig/*.pc, cmake/ and libpng/ CMake files), lib/winpthreads/
# (the threads library, which the build links instead of the compilers' own) and bin/ (the
# libraries' own tools). Zlib for the target is Debian's libz-mingw-w64-dev.
#
# The sources are Debian's source packages (mingw-w64 for winpthreads, libpng1.6, libjpeg-turbo,
# libdeflate, libogg, libvorbis, flac), fetched with `apt-get source --download-only` through a
# private apt configuration in PREFIX/.cache/apt: deb-src entries made from the machine's own deb entries (same archives, suites
# and keyrings). apt checks each file against the archive's signed Release files and dpkg-source
# checks them against the .dsc.
# The machine's apt configuration is only read; root is not needed.
#
# Each library is built once: its stamp (PREFIX/share/corvane-deps/) holds the Debian version and a
# hash of this script, the toolchain file and the corrections (corrections/*.patch, small changes to
# a library's source, each named after what it mends), so a second run returns at once and a
# changed recipe rebuilds. Delete PREFIX to start over (and to pick up newer Debian revisions).
#
# Needs these Debian packages (installed by the caller):
#     mingw-w64 g++-mingw-w64-x86-64-posix libz-mingw-w64-dev cmake make dpkg-dev xz-utils patch
# (no nasm: libjpeg-turbo is built without its SIMD code).
set -Eeuo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
toolchain=$(cd "$here/../../cmake/toolchains" && pwd)/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
target_root=/usr/$triple
# The same assembler option the toolchain file gives CMake builds (see there), for the make build.
target_cflags="-O2 -Wa,-muse-unaligned-vector-move"

log=/dev/null
step=""
die() { echo "deps.sh: error: $*" >&2; exit 1; }
failed() {
    if [ -s "$log" ]; then tail -n 15 "$log" | sed 's/^/  | /' >&2; fi
    die "$step failed (log: $log)"
}
say() { echo "deps.sh: $*"; }
trap 'step="${step:-deps.sh} (line $LINENO)"; failed' ERR

# One step, its output into the current log; a failure ends the run with one line naming it.
run() {
    step=$1; shift
    "$@" >>"$log" 2>&1 || failed
}

[ $# -eq 1 ] && [ -n "$1" ] || die "usage: bash tools/windows/deps.sh PREFIX"
case $1 in
    *[!A-Za-z0-9_./+-]*) die "PREFIX may hold only letters, digits and _ . / + - (it goes into .pc and CMake files): $1" ;;
esac

# --- What the build needs from Debian --------------------------------------------------------------
missing=()
need() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need $triple-gcc-posix gcc-mingw-w64-x86-64-posix
need $triple-g++-posix g++-mingw-w64-x86-64-posix
need $triple-ar binutils-mingw-w64-x86-64
need cmake cmake
need make make
need dpkg-source dpkg-dev
need xz xz-utils
need patch patch
need apt-get apt
need flock util-linux
need runuser util-linux
[ -f "$target_root/lib/libz.a" ] && [ -f "$target_root/include/zlib.h" ] || missing+=(libz-mingw-w64-dev)
[ -f "$target_root/include/windows.h" ] || missing+=(mingw-w64-x86-64-dev)
if [ ${#missing[@]} -gt 0 ]; then
    die "missing Debian packages: ${missing[*]} (apt-get install --no-install-recommends ${missing[*]})"
fi

mkdir -p -- "$1" || die "cannot make $1"
prefix=$(cd -- "$1" && pwd -P)
cache=$prefix/.cache
stamps=$prefix/share/corvane-deps
mkdir -p "$cache" "$stamps"
# One run at a time per PREFIX; a second one waits, then finds the libraries built.
exec 9>"$cache/lock"
flock 9 || die "cannot lock $cache/lock"

recipe=$(cat "${BASH_SOURCE[0]}" "$toolchain" "$here"/corrections/*.patch | sha256sum | cut -c1-16)

# name, Debian source package, upstream version
libraries=(
    "winpthreads mingw-w64 10.0.0"
    "libdeflate libdeflate 1.14"
    "libjpeg-turbo libjpeg-turbo 2.1.5"
    "libpng libpng1.6 1.6.39"
    "libogg libogg 1.3.5"
    "libvorbis libvorbis 1.3.7"
    "libflac flac 1.4.2+ds"
)

stamp_key() { echo "$2 $3 recipe $recipe"; }   # name package version
is_built() { [ -f "$stamps/$1.stamp" ] && [ "$(head -n 1 "$stamps/$1.stamp")" = "$(stamp_key "$@")" ]; }

todo=()
for entry in "${libraries[@]}"; do
    read -r name package version <<<"$entry"
    is_built "$name" "$package" "$version" || todo+=("$entry")
done
if [ ${#todo[@]} -eq 0 ]; then
    say "the libraries for $triple are up to date in $prefix"
    exit 0
fi

# --- A private apt for Debian's source packages ------------------------------------------------------
apt_dir=$cache/apt
rm -rf "$apt_dir/sources.list.d"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
log=$cache/apt.log
: >"$log"

eval "$(apt-config shell machine_list Dir::Etc::SourceList/f machine_parts Dir::Etc::SourceParts/d)"
# One-line entries: every "deb" line becomes a "deb-src" line with the same options, URI and suites.
to_src_lines() { sed -E 's/^([[:space:]]*)deb([[:space:]])/\1deb-src\2/' "$1" | awk '!seen[$0]++'; }
# deb822 entries: the same stanzas (URIs, Suites, Components, Signed-By, Enabled) of type deb-src.
to_src_stanzas() { sed -E 's/^([Tt]ypes:).*/\1 deb-src/' "$1"; }
if [ -f "${machine_list:-}" ]; then
    to_src_lines "$machine_list" >"$apt_dir/sources.list.d/00-sources.list"
fi
for f in "${machine_parts:-/nonexistent/}"*.list; do
    if [ -f "$f" ]; then to_src_lines "$f" >"$apt_dir/sources.list.d/$(basename "$f")"; fi
done
for f in "${machine_parts:-/nonexistent/}"*.sources; do
    if [ -f "$f" ]; then to_src_stanzas "$f" >"$apt_dir/sources.list.d/$(basename "$f")"; fi
done
[ -n "$(ls -A "$apt_dir/sources.list.d")" ] || die "no apt sources found in ${machine_list:-?} or ${machine_parts:-?}"

# Only the sources above, state and cache of our own; the machine's update hooks are not ours to run.
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "$apt_dir/none.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
Acquire::Languages "none";
APT::Get::Only-Source "true";
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
EOF
# Run as root, apt downloads as its own user _apt, which cannot reach a PREFIX under a private home
# (/root): apt then downloads as root after a warning. Say so up front, without the warning.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1 && ! runuser -u _apt -- test -x "$apt_dir" 2>/dev/null; then
    echo 'APT::Sandbox::User "root";' >>"$apt_dir/apt.conf"
fi
apt=(-c "$apt_dir/apt.conf" -q)

say "reading Debian's source indexes (apt-get update, private lists in $apt_dir)"
# An archive without sources (or unreachable) is only a warning here: apt ignores indexes it cannot
# verify, and a library missing from all of them fails below.
if ! apt-get "${apt[@]}" update >>"$log" 2>&1 || grep -qE '^(W|E):' "$log"; then
    say "warning: apt-get update reported problems (see $log):"
    grep -E '^(W|E):' "$log" | head -n 5 | sed 's/^/  | /'
fi

# Downloads a source package whose upstream version is $2, newest Debian revision first; when a suite
# lacks a file (the security suite has served a .dsc that 404'd) the next candidate is tried.
# Prints the path of the .dsc.
fetch() {
    local package=$1 upstream=$2 dir=$cache/sources/$1 versions=() sorted=() v i
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
        chown _apt "$dir"   # apt downloads as _apt when run as root
    fi
    mapfile -t versions < <(apt-cache "${apt[@]}" showsrc "$package" 2>>"$log" | sed -n 's/^Version: //p' | sort -u)
    for v in "${versions[@]}"; do
        local bare=${v#*:}
        [ "${bare%-*}" = "$upstream" ] || continue
        for ((i = ${#sorted[@]}; i > 0; i--)); do
            dpkg --compare-versions "$v" gt "${sorted[i - 1]}" || break
            sorted[i]=${sorted[i - 1]}
        done
        sorted[i]=$v
    done
    [ ${#sorted[@]} -gt 0 ] || { echo "no $package $upstream among: ${versions[*]:-none}" >>"$log"; return 1; }
    for v in "${sorted[@]}"; do
        echo "--- apt-get source $package=$v" >>"$log"
        if (cd "$dir" && apt-get "${apt[@]}" source --download-only "$package=$v") >>"$log" 2>&1 \
            && [ -f "$dir/${package}_${v#*:}.dsc" ]; then
            echo "$dir/${package}_${v#*:}.dsc"
            return 0
        fi
    done
    return 1
}

# --- Building ----------------------------------------------------------------------------------------
# A correction of a library's source, one patch in corrections/ named after what it mends; it stops
# the build if it does not apply to the source as fetched.
correct() {
    run "$name: correction $1" patch -d "$src" -p1 --forward --batch --no-backup-if-mismatch \
        -i "$here/corrections/$1.patch"
}

cmake_target=(
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCORVANE_WINDOWS_SYSROOT="$prefix"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_INSTALL_LIBDIR:PATH=lib -DCMAKE_INSTALL_INCLUDEDIR:PATH=include -DCMAKE_INSTALL_BINDIR:PATH=bin
)

build_libdeflate() {   # its own Makefile, as Debian builds it
    local make_args=(
        -C "$src" CC=$triple-gcc-posix AR=$triple-ar CFLAGS="$target_cflags"
        DISABLE_SHARED=1 STATIC_LIB_SUFFIX=.a PREFIX="$prefix" DESTDIR="$stage"
    )
    run "libdeflate: make" make -j2 "${make_args[@]}" all
    run "libdeflate: make install" make "${make_args[@]}" install
}

build_libjpeg_turbo() {
    # JUCE's JPEG loader includes jpeglib.h inside a namespace and then names that namespace's
    # `boolean`; Windows' rpcndr.h, read before, makes jconfig.h skip its typedef. C++ may repeat a
    # typedef of the same type, so jconfig.h declares it for C++ always (unsigned char, as rpcndr.h).
    # check_jpeg_headers below fails without this correction.
    correct libjpeg-turbo-boolean-for-cplusplus
    run "libjpeg-turbo: cmake" cmake -S "$src" -B "$bld" "${cmake_target[@]}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    run "libjpeg-turbo: build" cmake --build "$bld" -j2
    run "libjpeg-turbo: install" env DESTDIR="$stage" cmake --install "$bld"
    # The loader defines JPEG_INTERNALS, so jpeglib.h includes jpegint.h.
    run "libjpeg-turbo: install jpegint.h" install -m644 "$src/jpegint.h" "$stage$prefix/include/"
}

# winpthreads, the threads library under the compilers' std::thread and std::mutex, built from the
# same Debian source as the one in mingw-w64-x86-64-dev (whose headers the build uses), with one
# correction: a copy linked into a DLL took a thread-local storage index every time the DLL was
# loaded and never gave it back, so a host that loads and frees the plug-in again and again aborted
# after about a thousand rounds. Only the archives are installed, in lib/winpthreads/, where
# cmake/WindowsLibraries.cmake looks for them; the headers stay the toolchain's. The Windows tests'
# ModuleReload cases fail without this correction (CORVANE_WINDOWS_DEBIAN_WINPTHREADS=ON).
build_winpthreads() {
    local installed
    installed=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev 2>/dev/null) || true
    [ "${installed%-*}" = "$version" ] ||
        die "winpthreads: the correction is written for mingw-w64 $version, the toolchain has mingw-w64-x86-64-dev ${installed:-none}: check it against that version"
    correct winpthreads-dll-unload-frees-tls-index
    mkdir -p "$bld"
    run "winpthreads: configure" env -C "$bld" "$src/mingw-w64-libraries/winpthreads/configure" \
        --host=$triple --prefix="$prefix" --disable-shared --enable-static \
        CC=$triple-gcc-posix CFLAGS="$target_cflags"
    run "winpthreads: build" make -C "$bld" -j2
    run "winpthreads: install" install -D -m644 "$bld/.libs/libwinpthread.a" "$stage$prefix/lib/winpthreads/libwinpthread.a"
    # g++ links -lpthread of its own accord: the same archive under that name.
    run "winpthreads: install libpthread.a" install -D -m644 "$bld/.libs/libwinpthread.a" "$stage$prefix/lib/winpthreads/libpthread.a"
}

build_libpng() {
    run "libpng: cmake" cmake -S "$src" -B "$bld" "${cmake_target[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    run "libpng: build" cmake --build "$bld" -j2
    run "libpng: install" env DESTDIR="$stage" cmake --install "$bld"
}

# Ogg and Vorbis: the framework's Ogg Vorbis format reads and writes through libvorbisfile and
# libvorbisenc. libvorbis finds libogg in PREFIX through its .pc file (the toolchain's pkg-config path).
build_libogg() {
    run "libogg: cmake" cmake -S "$src" -B "$bld" "${cmake_target[@]}" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
    run "libogg: build" cmake --build "$bld" -j2
    run "libogg: install" env DESTDIR="$stage" cmake --install "$bld"
}

build_libvorbis() {
    run "libvorbis: cmake" cmake -S "$src" -B "$bld" "${cmake_target[@]}" -DBUILD_SHARED_LIBS=OFF
    run "libvorbis: build" cmake --build "$bld" -j2
    run "libvorbis: install" env DESTDIR="$stage" cmake --install "$bld"
}

# libFLAC alone, for the framework's FLAC format: no libFLAC++, programs, Ogg FLAC (the framework
# reads native FLAC streams only), tests, examples, documentation or manual pages. Static, so its
# CMake package gives users FLAC__NO_DLL (without it the headers declare every call dllimport).
# The stack protector and _FORTIFY_SOURCE would make it need MinGW's libssp (the project's code and
# the other libraries are built without them).
build_libflac() {
    run "libflac: cmake" cmake -S "$src" -B "$bld" "${cmake_target[@]}" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF \
        -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
    run "libflac: build" cmake --build "$bld" -j2
    run "libflac: install" env DESTDIR="$stage" cmake --install "$bld"
}

# Checks the installed headers the way JUCE's loader uses them: after <windows.h>, inside a namespace,
# with JPEG_INTERNALS (jpeglib.h then reads jpegint.h, which has no include guard of its own).
check_jpeg_headers() {
    local test=$cache/build/jpeg-headers.cpp
    cat >"$test" <<'EOF'
#include <windows.h>
#include <stdio.h>
namespace jpeglibNamespace
{
#define JPEG_INTERNALS
#include <jpeglib.h>
}
using jpeglibNamespace::boolean;
static boolean fill (jpeglibNamespace::j_decompress_ptr) { return TRUE; }
static_assert (sizeof (boolean) == sizeof (unsigned char), "boolean as the library was built");
static_assert (sizeof (jpeglibNamespace::jpeg_decomp_master) > 0, "jpegint.h was read");
int main() { jpeglibNamespace::jpeg_decompress_struct d {}; return fill (&d) ? 0 : 1; }
EOF
    run "libjpeg-turbo: C++ check of jpeglib.h after windows.h" \
        $triple-g++-posix -fsyntax-only -I"$prefix/include" "$test"
}

mkdir -p "$cache/build"
for entry in "${todo[@]}"; do
    read -r name package version <<<"$entry"
    work=$cache/build/$name
    log=$cache/$name.log
    : >"$log"
    rm -rf "$work"
    mkdir -p "$work"
    src=$work/src bld=$work/build stage=$work/stage

    say "$name: fetching Debian source package $package $version"
    step="$name: apt-get source $package ($version)"
    dsc=$(fetch "$package" "$version") || failed
    run "$name: dpkg-source -x $(basename "$dsc")" \
        dpkg-source --require-strong-checksums -x "$dsc" "$src"
    debian_version=$(awk '/^Version: / { print $2; exit }' "$dsc")

    # Take out what an earlier build of this library installed.
    if [ -f "$stamps/$name.files" ]; then
        while IFS= read -r f; do rm -f -- "$prefix/$f"; done <"$stamps/$name.files"
        rm -f "$stamps/$name.stamp" "$stamps/$name.files"
    fi

    say "$name: building $debian_version for $triple"
    "build_${name//-/_}"

    (cd "$stage$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$work/files"
    run "$name: copy into $prefix" cp -a "$stage$prefix/." "$prefix/"
    if [ "$name" = libjpeg-turbo ]; then check_jpeg_headers; fi
    mv "$work/files" "$stamps/$name.files"
    { stamp_key "$name" "$package" "$version"; echo "debian-version $debian_version"; echo "dsc $(basename "$dsc")"; } \
        >"$stamps/$name.stamp"
    rm -rf "$work"
done
say "done: static winpthreads, libpng, libjpeg-turbo, libdeflate, libogg, libvorbis and libFLAC for $triple in $prefix"
