// Script pixel writes to a level the texture does not have change nothing (the image view of a
// missing level or image is refused, so no write lands past the pixels).
#include "TextureTestSupport.h"

#include <vector>

TEST_F(TextureTest, SetPixels32ToAMissingMipChangesNothing)
{
    struct Case
    {
        bool mips;
        int mip, count;
    };
    // An 8 x 8 texture has 4 levels with mips (8, 4, 2, 1) and 1 without.
    for (const Case& c : {Case{false, 1, 16}, Case{false, 3, 1}, Case{true, 4, 1}, Case{true, 31, 1}, Case{true, 32, 1},
                          Case{true, -1, 64}})
    {
        Texture2D* texture = NewPatterned(8, 8, c.mips);
        const SharedTextureData& data = *texture->GetCPUImage();
        const std::vector<uint8_t> before(data.GetData(), data.GetData() + data.GetDataSize());
        const std::vector<ColorRGBA32> colors(64, ColorRGBA32{1, 2, 3, 4});
        texture->SetPixels32(c.mip, colors.data(), c.count);
        const SharedTextureData& after = *texture->GetCPUImage();
        EXPECT_EQ(std::vector<uint8_t>(after.GetData(), after.GetData() + after.GetDataSize()), before)
            << "mips " << c.mips << " level " << c.mip;
    }
}
