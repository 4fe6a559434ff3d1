/*
 * Exercises LazyLibrary against the system math library. The tests cover an explicit Load, typed
 * resolution through LAZY_FUNCTION, eight threads racing on a first lookup, and the errors for an
 * absent library or symbol. Each error must name what was missing, whether it is thrown from
 * Symbol or returned through Load's out-parameter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "base/LazyLibrary.h"

TEST(LazyLibrary, ResolvesATypedFunctionOfARealLibrary)
{
    LazyLibrary libm("libm.so.6");
    QString error;
    ASSERT_TRUE(libm.Load(&error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // hypot(3, 4) is exactly 5, so this proves the pointer was resolved and called with the right
    // signature, not merely that some address was found.
    const auto hypotenuse = LAZY_FUNCTION(libm, hypot);
    EXPECT_DOUBLE_EQ(hypotenuse(3.0, 4.0), 5.0);
}

TEST(LazyLibrary, FirstUseFromManyThreadsAtOnceGivesOneAddress)
{
    LazyLibrary libm("libm.so.6");
    // Each thread writes only its own slot, so the vector needs no lock, and joining every thread
    // before reading makes all the writes visible.
    std::vector<void*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = libm.Symbol("cbrt"); });
    for (std::thread& t : threads)
        t.join();
    for (void* p : seen)
        EXPECT_EQ(p, seen.front());
    // The shared address is called as cbrt, and 27 gives exactly 3.
    EXPECT_DOUBLE_EQ(reinterpret_cast<double (*)(double)>(seen.front())(27.0), 3.0);
}

TEST(LazyLibrary, AMissingLibraryOrFunctionIsAnErrorThatNamesIt)
{
    struct Case {
        const char* soname;
        const char* function;
        std::vector<const char*> named;  // what the message must say
    };
    const Case cases[] = {
        {"libhourvane-absent.so.7", "absent_open", {"libhourvane-absent.so.7"}},
        {"libm.so.6", "hourvane_no_such_function", {"libm.so.6", "hourvane_no_such_function"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soname);
        LazyLibrary lib(c.soname);
        // Asked twice: a failure stays a failure, never a crash on the second try.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                lib.Symbol(c.function);
                ADD_FAILURE() << "no error";
            } catch (const LazyLibraryError& e) {
                for (const char* part : c.named)
                    EXPECT_TRUE(e.message().contains(QString::fromUtf8(part))) << e.what();
            }
        }
    }
    // Load reports failure through its return value and the out-parameter instead of throwing.
    LazyLibrary absent("libhourvane-absent.so.7");
    QString error;
    EXPECT_FALSE(absent.Load(&error));
    EXPECT_TRUE(error.contains("libhourvane-absent.so.7")) << error.toStdString();
}
