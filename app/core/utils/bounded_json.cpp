#include "core/utils/bounded_json.h"

#include <cstring>

namespace tolva {

bool jsonNestsDeeperThan(const char *p, const char *end, int maxDepth)
{
    int depth = 0;
    while (p < end) {
        const char c = *p++;
        if (c == '"') {
            // Skip the string: its end is the first quote not escaped by an odd run of '\'.
            for (;;) {
                const auto *quote = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
                if (!quote)
                    return false;
                const char *b = quote;
                while (b > p && b[-1] == '\\')
                    --b;
                p = quote + 1;
                if ((quote - b) % 2 == 0)
                    break;
            }
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth)
                return true;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

nlohmann::ordered_json parseBoundedJson(const QByteArray &text)
{
    const char *begin = text.constData();
    const char *end = begin + text.size();
    if (jsonNestsDeeperThan(begin, end, kMaxOutsideJsonDepth))
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    return nlohmann::ordered_json::parse(begin, end, nullptr, false);
}

} // namespace tolva
