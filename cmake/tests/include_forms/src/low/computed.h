/*
 * Includes a header through a macro that expands to its path rather than a literal name.
 */
#pragma once
#define TOP_HEADER "high/top.h"
#include TOP_HEADER
