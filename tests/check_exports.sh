#!/bin/sh
# Every defined dynamic symbol of the library must belong to CDecoderWrap.
lib="$1"
syms=$(nm -D --defined-only -C "$lib" | awk '{ $1=""; $2=""; sub(/^  /, ""); print }')
[ -n "$syms" ] || { echo "no exported symbols in $lib"; exit 1; }
bad=$(printf '%s\n' "$syms" | grep -v 'CDecoderWrap')
if [ -n "$bad" ]; then
  echo "symbols exported that are not CDecoderWrap's:"; printf '%s\n' "$bad"; exit 1
fi
for need in 'CDecoderWrap::InitLib' 'CDecoderWrap::Decode' 'CDecoderWrap::getResPoints' 'vtable for CDecoderWrap'; do
  printf '%s\n' "$syms" | grep -q "$need" || { echo "missing export: $need"; exit 1; }
done
echo "exports: $(printf '%s\n' "$syms" | wc -l) CDecoderWrap symbols"
