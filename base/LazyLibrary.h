#pragma once
#include <QString>
#include <mutex>
#include <stdexcept>

// A shared library opened on its first use rather than at start: mail, archives, password
// hashing and the secret store pull in dozens of libraries that most runs never touch.
// The library's header still supplies the types and constants; only the link goes.

// A library that cannot be opened, or lacks a function. The message names both and says why.
class LazyLibraryError : public std::runtime_error {
public:
    explicit LazyLibraryError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

class LazyLibrary {
public:
    // soname: "libzip.so.4", as the -dev package's link names it. Nothing is opened here.
    explicit LazyLibrary(const char* soname);
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;
    // Stays loaded until the program ends: its functions may be held anywhere.
    ~LazyLibrary() = default;

    // False when the library cannot be opened, with the reason in *error. Opens it at most once
    // (from any thread); a failure is remembered.
    bool Load(QString* error = nullptr);
    // The address of a function, loading the library first; throws LazyLibraryError.
    void* Symbol(const char* name);
    template <typename F>
    F Resolve(const char* name)
    {
        return reinterpret_cast<F>(Symbol(name));
    }
    const char* Soname() const { return m_soname; }

private:
    const char* m_soname;
    std::once_flag m_once;
    void* m_handle = nullptr;
    QString m_error;
};

// A function table's loader (one that throws LazyLibraryError), for callers whose failure is a
// message: the table, or nullptr with the error's text in *error.
template <typename Table>
const Table* LoadedOrError(const Table& (*load)(), QString* error)
{
    try {
        return &load();
    } catch (const LazyLibraryError& e) {
        *error = e.message();
        return nullptr;
    }
}

// The function `name` of a library, typed as its header declares it (never for variadic macros).
#define LAZY_FUNCTION(library, name) (library).Resolve<decltype(&::name)>(#name)

// A table of a library's functions names each function once, in a list macro of
// X(member, function, library) entries:
//   struct Table { LIST(LAZY_MEMBER) };  declares the members, typed as the header declares them;
//   Table table; LIST(LAZY_RESOLVE)      fills them from the LazyLibrary objects the entries name.
#define LAZY_MEMBER(member, function, library) decltype(&::function) member;
#define LAZY_RESOLVE(member, function, library) table.member = LAZY_FUNCTION(library, function);
