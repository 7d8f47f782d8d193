"""Debian's libsndfile (libsndfile1) through ctypes, for the checks that read or write audio files
with a library other than corvane-render's own.

    sndfile = libsndfile.library()
    info = libsndfile.SfInfo()
    handle = sndfile.sf_open(path.encode(), libsndfile.READ, ctypes.byref(info))"""

import ctypes
import ctypes.util

READ, WRITE = 0x10, 0x20  # SFM_READ, SFM_WRITE


class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


def library():
    """The library, with the functions the checks call declared."""
    name = ctypes.util.find_library("sndfile")
    if name is None:
        raise RuntimeError("libsndfile is not installed (Debian: libsndfile1, which tools/setup.sh installs)")
    sndfile = ctypes.CDLL(name)
    sndfile.sf_open.restype = ctypes.c_void_p
    sndfile.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
    for frames in (sndfile.sf_readf_float, sndfile.sf_writef_float):
        frames.restype = ctypes.c_int64
        frames.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_int64]
    sndfile.sf_close.argtypes = [ctypes.c_void_p]
    sndfile.sf_strerror.restype = ctypes.c_char_p
    sndfile.sf_strerror.argtypes = [ctypes.c_void_p]
    return sndfile
