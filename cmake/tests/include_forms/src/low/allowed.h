#pragma once
// #include "high/top.h"
#include "low/own.h"
#include <low/own.h>
#include <vector>
# include <sys/stat.h>
  #  include "generated.h"
