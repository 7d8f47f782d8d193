#pragma once

/** Lets a test program show windows on a bare X server: the framework installs its X error
    handler only in applications of its own, and Xlib's default one ends the process at the first
    error (a window manager's atom that a bare server does not have). */
void ignoreXErrors();
