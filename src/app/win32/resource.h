#pragma once
// The resources of kelvatrope-convert.exe (kelvatrope-convert.rc).

#define IDI_BED 1
#define IDB_CONVERT 101
