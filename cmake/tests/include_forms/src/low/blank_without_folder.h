#pragma once
# include "own.h"
