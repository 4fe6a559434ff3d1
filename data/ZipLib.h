#pragma once
#include <zip.h>

#include "base/LazyLibrary.h"

// libzip, loaded on the first archive written or read: a start never needs it.
#define ZIP_FUNCTIONS(X) \
    X(open, zip_open, libzip) \
    X(close, zip_close, libzip) \
    X(discard, zip_discard, libzip) \
    X(get_error, zip_get_error, libzip) \
    X(error_init, zip_error_init, libzip) \
    X(error_init_with_code, zip_error_init_with_code, libzip) \
    X(error_fini, zip_error_fini, libzip) \
    X(error_code_zip, zip_error_code_zip, libzip) \
    X(error_strerror, zip_error_strerror, libzip) \
    X(source_file_create, zip_source_file_create, libzip) \
    X(source_buffer_create, zip_source_buffer_create, libzip) \
    X(source_buffer, zip_source_buffer, libzip) \
    X(source_free, zip_source_free, libzip) \
    X(file_add, zip_file_add, libzip) \
    X(set_file_compression, zip_set_file_compression, libzip) \
    X(register_progress_callback_with_state, zip_register_progress_callback_with_state, libzip) \
    X(get_num_entries, zip_get_num_entries, libzip) \
    X(stat_index, zip_stat_index, libzip) \
    X(fopen_index, zip_fopen_index, libzip) \
    X(fread, zip_fread, libzip) \
    X(fclose, zip_fclose, libzip) \
    X(file_get_error, zip_file_get_error, libzip)
struct ZipLib {
    ZIP_FUNCTIONS(LAZY_MEMBER)
};

// Loads libzip on first use; throws LazyLibraryError (base/LazyLibrary.h) naming what is missing.
const ZipLib& Zip();
