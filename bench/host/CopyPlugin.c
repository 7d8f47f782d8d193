/* The host floor: a stereo LV2 plug-in that copies its input to its output and does nothing else.
   It has the same kind of ports as the plug-ins it is measured beside (two audio inputs, two audio
   outputs, an atom input for the host's messages), so the host does the same work around it. */
#include <lv2/core/lv2.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum { inLeft, inRight, outLeft, outRight, control };

typedef struct
{
    const float* in[2];
    float* out[2];
} Copy;

static LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char* bundle,
                               const LV2_Feature* const* features)
{
    (void) descriptor; (void) rate; (void) bundle; (void) features;
    return calloc (1, sizeof (Copy));
}

static void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    Copy* copy = (Copy*) handle;
    switch (port)
    {
        case inLeft:   copy->in[0] = (const float*) data; break;
        case inRight:  copy->in[1] = (const float*) data; break;
        case outLeft:  copy->out[0] = (float*) data; break;
        case outRight: copy->out[1] = (float*) data; break;
        default: break; /* the messages are read by no one */
    }
}

static void run (LV2_Handle handle, uint32_t frames)
{
    Copy* copy = (Copy*) handle;
    for (int ch = 0; ch < 2; ++ch)
        if (copy->in[ch] != NULL && copy->out[ch] != NULL && copy->in[ch] != copy->out[ch])
            memcpy (copy->out[ch], copy->in[ch], frames * sizeof (float));
}

static void cleanup (LV2_Handle handle)
{
    free (handle);
}

static const LV2_Descriptor descriptor = {
    BENCH_COPY_URI, instantiate, connectPort, NULL, run, NULL, cleanup, NULL
};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : NULL;
}
