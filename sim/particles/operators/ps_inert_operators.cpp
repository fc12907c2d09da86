/*
 * A single Describe body that every inert operator forwards to.
 */
#include "sim/particles/operators/ps_inert_operators.h"

#include "core/objects/class_info.h"

void DescribeAsOperator(ClassInfo& info) { info.SetBaseClassName("PSOperator"); }
