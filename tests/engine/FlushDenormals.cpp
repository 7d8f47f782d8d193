// The engine relies on its host to flush denormals; the tests run on the main thread with
// flush-to-zero and denormals-are-zero set before any test starts, as the plug-in does per block.
#include <pmmintrin.h>
#include <xmmintrin.h>

namespace
{
struct FlushDenormals
{
    FlushDenormals()
    {
        _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
        _MM_SET_DENORMALS_ZERO_MODE (_MM_DENORMALS_ZERO_ON);
    }
};

const FlushDenormals flushDenormals;
} // namespace
