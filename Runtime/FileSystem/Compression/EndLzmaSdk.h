// Included at the end of a file that includes the LZMA SDK headers: they define short macro names,
// which must not reach the rest of a unity batch. No include guard: each such file includes it.
#undef True
#undef False
#undef RINOK
#undef CHAR_PATH_SEPARATOR
#undef WCHAR_PATH_SEPARATOR
#undef STRING_PATH_SEPARATOR
#undef WSTRING_PATH_SEPARATOR
#undef MY_STD_CALL
#undef MY_NO_INLINE
#undef MY_CDECL
#undef MY_FAST_CALL
#undef EXTERN_C_BEGIN
#undef EXTERN_C_END
