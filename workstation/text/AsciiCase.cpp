#include "workstation/text/AsciiCase.h"

#include <algorithm>
#include <string_view>

namespace workstation::text {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ToAsciiLower(x) == ToAsciiLower(y); });
}

}  // namespace workstation::text
