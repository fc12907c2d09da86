/*
 * Registers start, end and description as the members "Start", "End" and "Description", on an
 * "object" base.
 */
#include "render/anim/anim_section.h"

#include "core/members/value_types.h"

void JAnmSection::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindFloat(info, "Start", &JAnmSection::start);
  BindFloat(info, "End", &JAnmSection::end);
  BindString(info, "Description", &JAnmSection::description);
}
