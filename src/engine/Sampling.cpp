// Decoder base, sampling stage: image bounds, scan lines, segment and ray samplers and
// single-position samplers.
#include "DecoderBase.h"

bool CDecoderBase::IsPixelInImage(const BD_POINT*) const { return false; }
bool CDecoderBase::IsXYInImage(int, int) const { return false; }
bool CDecoderBase::IsPointInImage(double, double) const { return false; }
bool CDecoderBase::IsPointInImageRounded(const BD_RPOINT*) const { return false; }
void CDecoderBase::ClampPixelToImage(BD_POINT*) const {}
void CDecoderBase::ClampPointToImage(BD_RPOINT*) const {}
void CDecoderBase::ClampXToImage(int*) const {}
void CDecoderBase::ClampYToImage(int*) const {}
void CDecoderBase::SampleScanLine(int, unsigned, unsigned) {}
bool CDecoderBase::SetupScanLine(SCANLINEDESCR*, int, int, bool, unsigned, const SCANLINEDESCR*) { return false; }
bool CDecoderBase::SampleOffsetScanLine(bdvector<SCANPOINT>*, int, int, bool, unsigned) { return false; }
void CDecoderBase::SampleSegmentProfile(bdvector<SCANPOINT>*, BD_POINT, BD_POINT) const {}
void CDecoderBase::SampleSegment(bdvector<unsigned char>*, BD_POINT, BD_POINT) const {}
void CDecoderBase::SampleSegmentProfileN(bdvector<SCANPOINT>*, BD_POINT, BD_POINT, int) const {}
void CDecoderBase::SampleSegmentN(bdvector<unsigned char>*, BD_POINT, BD_POINT, int) const {}
void CDecoderBase::SampleSegmentHalfProfile(bdvector<SCANPOINT>*, BD_POINT, BD_POINT) const {}
void CDecoderBase::SampleSegmentHalf(bdvector<unsigned char>*, BD_POINT, BD_POINT) const {}
void CDecoderBase::SampleSegmentSubpixelProfile(bdvector<SCANPOINT>*, BD_POINT, BD_POINT, double, double) const {}
void CDecoderBase::SampleSegmentProfileConnected(bdvector<SCANPOINT>*, BD_POINT, BD_POINT) const {}
void CDecoderBase::SampleColumn(bdvector<unsigned char>*, unsigned, unsigned, unsigned) const {}
void CDecoderBase::SampleAlongSlope(bdvector<SCANPOINT>*, const BD_POINT*, bool, float, float) const {}
void CDecoderBase::SampleRayInBox(bdvector<unsigned char>*, const BD_POINT*, int, int, int, int, double) const {}
void CDecoderBase::SampleRayInBoxAveraged(bdvector<unsigned char>*, const BD_POINT*, int, int, int, int, int, double,
                                          int) const {}
void CDecoderBase::SampleRayInBoxHalf(bdvector<unsigned char>*, const BD_POINT*, int, int, int, int, double) const {}
unsigned char CDecoderBase::HalfPixelValue(int, int) const { return 0; }
int CDecoderBase::AveragePixelAcross(int, int, int, double, double) const { return 0; }
bool CDecoderBase::SampleModule(unsigned char, bool, double, double, double) const { return false; }
void SampleSegmentImage(bdvector<unsigned char>*, const GREYIMAGE*, BD_POINT, BD_POINT) {}
