// The engine relies on its host to flush denormals; the tests run on the main thread with
// denormals flushed to zero before any test starts, as the plug-in does per block.
#include "FlushDenormals.h"

namespace
{
struct FlushDenormals
{
    FlushDenormals() { corvane::flushDenormalsOnThisThread(); }
};

const FlushDenormals flushDenormals;
} // namespace
