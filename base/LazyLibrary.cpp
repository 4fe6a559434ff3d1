/*
 * Opens a shared library with dlopen on the first Load or Symbol call. std::call_once makes
 * concurrent callers share a single attempt, so its handle or error message is cached. Symbol
 * resolves a name with dlsym and turns either kind of failure into a LazyLibraryError.
 */
#include "base/LazyLibrary.h"

#include <dlfcn.h>

LazyLibraryError::LazyLibraryError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

LazyLibrary::LazyLibrary(const char* soname)
    : m_soname(soname)
{
}

bool LazyLibrary::Load(QString* error)
{
    std::call_once(m_once, [this] {
        // Local: its dependencies' symbols must not take the place of ones the program already has.
        m_handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char* why = ::dlerror();
            m_error = QStringLiteral("Cannot load the library %1: %2")
                          .arg(QString::fromUtf8(m_soname), why ? QString::fromUtf8(why) : QStringLiteral("unknown error"));
        }
    });
    // Later calls after a failure return the remembered message without trying again.
    if (!m_handle && error)
        *error = m_error;
    return m_handle != nullptr;
}

void* LazyLibrary::Symbol(const char* name)
{
    QString error;
    if (!Load(&error))
        throw LazyLibraryError(error);
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (!address) {
        const char* why = ::dlerror();
        throw LazyLibraryError(QStringLiteral("The library %1 has no function %2: %3")
                                   .arg(QString::fromUtf8(m_soname), QString::fromUtf8(name),
                                        why ? QString::fromUtf8(why) : QStringLiteral("it is empty")));
    }
    return address;
}
