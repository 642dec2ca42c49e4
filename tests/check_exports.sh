#!/bin/sh
# Every defined dynamic symbol of the library must be CDecoderWrap's: a member, its
# vtable or its type info. Anything else (a template from the standard library, a helper)
# is a leak through the version script.
lib="$1"
syms=$(nm -D --defined-only -C "$lib" | awk '{ $1=""; $2=""; sub(/^  /, ""); print }')
[ -n "$syms" ] || { echo "no exported symbols in $lib"; exit 1; }
bad=$(printf '%s\n' "$syms" | grep -v -E '^(CDecoderWrap::|vtable for CDecoderWrap$|typeinfo for CDecoderWrap$|typeinfo name for CDecoderWrap$)')
if [ -n "$bad" ]; then
  echo "symbols exported that are not CDecoderWrap's:"; printf '%s\n' "$bad"; exit 1
fi
for need in 'CDecoderWrap::CDecoderWrap()' 'CDecoderWrap::~CDecoderWrap()' 'CDecoderWrap::InitLib(char const*)' \
            'CDecoderWrap::SetDecoderParams(DW_DECODEPARAMS const&)' \
            'CDecoderWrap::Decode(unsigned char*, int, int, DW_RECT const*)' \
            'CDecoderWrap::Decode(void*, unsigned int, DW_RECT const*)' \
            'CDecoderWrap::getResNum(int*) const' 'CDecoderWrap::getResBarcodeType(unsigned int*, int) const' \
            'CDecoderWrap::getResHymanData(char const**, int) const' \
            'CDecoderWrap::getResData(unsigned char const**, int*, int) const' \
            'CDecoderWrap::getResDQ(unsigned char*, int) const' \
            'CDecoderWrap::getResPoints(DW_POINT const**, int) const' \
            'vtable for CDecoderWrap' 'typeinfo for CDecoderWrap'; do
  printf '%s\n' "$syms" | grep -q -F -x "$need" || { echo "missing export: $need"; exit 1; }
done
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = "libqvdecoder.so.1" ] || { echo "SONAME is '$soname', not libqvdecoder.so.1"; exit 1; }
echo "exports: $(printf '%s\n' "$syms" | wc -l) CDecoderWrap symbols, SONAME $soname"
