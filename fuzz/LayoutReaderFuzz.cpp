// Player layout texts from outside (inside shared projects or imported XML),
// read, written and read again.

#include "FuzzSupport.h"

#include "player/layout/ImageHeader.h"
#include "player/layout/LayoutReader.h"
#include "player/layout/LayoutWriter.h"

using namespace layout;

namespace
{
void checkLayout(const PlayerLayout& l)
{
    FUZZ_CHECK(l.width >= kMinPlayerSide && l.width <= kMaxPlayerSide);
    FUZZ_CHECK(l.height >= kMinPlayerSide && l.height <= kMaxPlayerSide);
    for (const auto& image : l.images)
    {
        FUZZ_CHECK(checkImageSize(image.size).empty());
        FUZZ_CHECK(image.size.width > 0 && image.size.height > 0);
    }
    for (const auto& c : l.controls)
    {
        FUZZ_CHECK(c.bounds.width >= 0 && c.bounds.width <= kMaxControlSide);
        FUZZ_CHECK(c.bounds.height >= 0 && c.bounds.height <= kMaxControlSide);
        FUZZ_CHECK(std::abs(c.bounds.x) <= kMaxControlOffset && std::abs(c.bounds.y) <= kMaxControlOffset);
    }
}
} // namespace

int fuzztarget::layoutReader(const uint8_t* data, size_t size)
{
    PlayerLayout layout;
    const LayoutReadResult result = readLayout(reinterpret_cast<const char*>(data), size, layout);
    if (!result.ok)
    {
        FUZZ_CHECK(result.message.isNotEmpty() && layout.controls.empty() && layout.images.empty());
        return 0;
    }
    checkLayout(layout);
    // Whatever was read is written so that it reads again, and from then on
    // the text stays the same.
    const std::string first = writeLayout(layout);
    PlayerLayout again;
    FUZZ_CHECK(readLayout(first, again).ok);
    FUZZ_CHECK(again.controls.size() == layout.controls.size());
    const std::string second = writeLayout(again);
    PlayerLayout third;
    FUZZ_CHECK(readLayout(second, third).ok);
    FUZZ_CHECK(writeLayout(third) == second);
    return 0;
}
