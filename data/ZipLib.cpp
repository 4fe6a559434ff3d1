#include "data/ZipLib.h"

#include "base/LazyLibrary.h"

const ZipLib& Zip()
{
    static LazyLibrary library("libzip.so.4");
    static const ZipLib api = [] {
        ZipLib z;
        z.open = LAZY_FUNCTION(library, zip_open);
        z.close = LAZY_FUNCTION(library, zip_close);
        z.discard = LAZY_FUNCTION(library, zip_discard);
        z.get_error = LAZY_FUNCTION(library, zip_get_error);
        z.error_init = LAZY_FUNCTION(library, zip_error_init);
        z.error_init_with_code = LAZY_FUNCTION(library, zip_error_init_with_code);
        z.error_fini = LAZY_FUNCTION(library, zip_error_fini);
        z.error_code_zip = LAZY_FUNCTION(library, zip_error_code_zip);
        z.error_strerror = LAZY_FUNCTION(library, zip_error_strerror);
        z.source_file_create = LAZY_FUNCTION(library, zip_source_file_create);
        z.source_buffer_create = LAZY_FUNCTION(library, zip_source_buffer_create);
        z.source_buffer = LAZY_FUNCTION(library, zip_source_buffer);
        z.source_free = LAZY_FUNCTION(library, zip_source_free);
        z.file_add = LAZY_FUNCTION(library, zip_file_add);
        z.set_file_compression = LAZY_FUNCTION(library, zip_set_file_compression);
        z.register_progress_callback_with_state = LAZY_FUNCTION(library, zip_register_progress_callback_with_state);
        z.get_num_entries = LAZY_FUNCTION(library, zip_get_num_entries);
        z.stat_index = LAZY_FUNCTION(library, zip_stat_index);
        z.fopen_index = LAZY_FUNCTION(library, zip_fopen_index);
        z.fread = LAZY_FUNCTION(library, zip_fread);
        z.fclose = LAZY_FUNCTION(library, zip_fclose);
        z.file_get_error = LAZY_FUNCTION(library, zip_file_get_error);
        return z;
    }();
    return api;
}
