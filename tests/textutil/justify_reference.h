// The fill strategies done the slow, obvious way: one space inserted at a time into the line
// itself, with a search for the next gap after each insertion. Tests compare the fast Justify
// with it.
#pragma once

#include <cstdint>

#include "textutil/justify.h"
#include "textutil/short_string.h"

namespace tavo::reference {

/// Same contract as Justify: `destination` becomes `source` widened toward `target` by
/// `strategy`; an unknown strategy code leaves the copy unchanged. `source` may be
/// `destination`.
void Justify(const ShortString& source, ShortString& destination, std::uint8_t target,
             JustifyType strategy);

}  // namespace tavo::reference
