// Sample paths come from instrument and EXS files, so they may be any bytes.
// The framework's UTF-8 conversion runs past the end of malformed sequences;
// such a path must simply fail to open.

#include "engine/MAudioFile.h"
#include "engine/SoundFileCount.h"
#include "model/MInstrument.h"
#include "model/SampleZone.h"

#include <gtest/gtest.h>

#include <string>

TEST(MalformedPaths, FrameworkSourceRefusesInvalidUtf8)
{
    const std::string cases[] = {
        std::string("\x94\x94\x94\x94\x94\x94\x94\x94", 8),   // continuation bytes without a lead
        std::string("samples/\xc3", 9),                        // a sequence cut short at the end
        std::string("\xf4\x90\x80\x80.wav", 8),                // beyond U+10FFFF
        std::string("\xfc\x80\x80\x80\x80\x80z", 7),           // an obsolete six-byte form
    };
    const int openBefore = SoundFileCount::current();
    for (const std::string& path : cases)
    {
        MAudioFile source;
        EXPECT_FALSE(source.open(path));
        EXPECT_FALSE(source.isOpen());
        // Through a zone, as the loaders reach it: the WAV parser refuses first.
        MInstrument instrument;
        SampleZone zone(&instrument);
        EXPECT_FALSE(zone.loadSample(path));
    }
    EXPECT_EQ(SoundFileCount::current(), openBefore);
}
