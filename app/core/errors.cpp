/*
 * Turns any exception pointer into a type name and text: the application's errors describe
 * themselves, standard ones are named by their demangled class, and anything else gets a fixed
 * description.
 */
#include "core/errors.h"

#include <typeinfo>

#include <cxxabi.h>

namespace tolva {

namespace {
QString demangled(const char *name)
{
    int status = 0;
    char *out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // When demangling fails, the raw name is kept.
    QString result = status == 0 && out ? QString::fromUtf8(out) : QString::fromUtf8(name);
    std::free(out);
    // Keep the class name only, as logs and analytics read it.
    const int colon = result.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? result.mid(colon + 2) : result;
}
} // namespace

ErrorInfo describeError(std::exception_ptr error)
{
    if (!error)
        return {QStringLiteral("Null"), QStringLiteral("null")};
    try {
        std::rethrow_exception(error);
    } catch (const TolvaError &e) {
        return {e.typeName(), e.text()};
    } catch (const std::exception &e) {
        return {demangled(typeid(e).name()), QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("Object"), QStringLiteral("Instance of unknown error")};
    }
}

} // namespace tolva
