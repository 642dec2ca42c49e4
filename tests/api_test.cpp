// The exported calls: return codes, argument checks and result lifetime.
#include <gtest/gtest.h>

#include "qvdecoder.h"

TEST(Api, EveryCallBeforeInitLibReturns4) {
    CDecoderWrap w;
    int n = -1;
    unsigned char px[4] = {0};
    EXPECT_EQ(w.getResNum(&n), 4);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(w.Decode(px, 2, 2, nullptr), 4);
    EXPECT_EQ(w.InitLib(nullptr), 0);
    EXPECT_EQ(w.getResNum(&n), 0);
    EXPECT_EQ(n, 0);
}
