#pragma once
// The resources of kelvatrope-convert.exe (kelvatrope-convert.rc).

#define IDI_BED 1
#define IDB_CONVERT 101
// The button's picture drawn for 125 %, 150 % and 200 % (32-bit, with an alpha channel).
#define IDB_CONVERT_20 102
#define IDB_CONVERT_24 103
#define IDB_CONVERT_32 104
