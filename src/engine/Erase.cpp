// Decoder base, painting stage: quadrilaterals filled white, offsets across a slope.
#include "DecoderBase.h"

void CDecoderBase::EraseQuad(const BD_POINT*) {}
void CDecoderBase::FillQuadWhite(const BD_POINT*, double) {}
bool CDecoderBase::OffsetPixelAcrossSlope(BD_POINT*, BD_POINT, int, double) const { return false; }
bool CDecoderBase::OffsetPixelByRealAcrossSlope(BD_POINT*, BD_POINT, double, double) const { return false; }
bool CDecoderBase::OffsetPointAcrossSlopeToPixel(BD_POINT*, BD_RPOINT, double, double) const { return false; }
bool CDecoderBase::OffsetPointAcrossSlope(BD_RPOINT*, BD_RPOINT, double, double) const { return false; }
