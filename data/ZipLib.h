#pragma once
#include <zip.h>

// libzip, loaded on the first archive written or read: a start never needs it.
struct ZipLib {
    decltype(&::zip_open) open;
    decltype(&::zip_close) close;
    decltype(&::zip_discard) discard;
    decltype(&::zip_get_error) get_error;
    decltype(&::zip_error_init) error_init;
    decltype(&::zip_error_init_with_code) error_init_with_code;
    decltype(&::zip_error_fini) error_fini;
    decltype(&::zip_error_code_zip) error_code_zip;
    decltype(&::zip_error_strerror) error_strerror;
    decltype(&::zip_source_file_create) source_file_create;
    decltype(&::zip_source_buffer_create) source_buffer_create;
    decltype(&::zip_source_buffer) source_buffer;
    decltype(&::zip_source_free) source_free;
    decltype(&::zip_file_add) file_add;
    decltype(&::zip_set_file_compression) set_file_compression;
    decltype(&::zip_register_progress_callback_with_state) register_progress_callback_with_state;
    decltype(&::zip_get_num_entries) get_num_entries;
    decltype(&::zip_stat_index) stat_index;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_file_get_error) file_get_error;
};

// Loads libzip on first use; throws LazyLibraryError (base/LazyLibrary.h) naming what is missing.
const ZipLib& Zip();
