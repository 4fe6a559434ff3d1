/*
 * Loads libzip and resolves its function table once, on first call.
 */
#include "data/ZipLib.h"

const ZipLib& Zip()
{
    static LazyLibrary libzip("libzip.so.4");
    static const ZipLib api = [] {
        ZipLib table;
        ZIP_FUNCTIONS(LAZY_RESOLVE)
        return table;
    }();
    return api;
}
