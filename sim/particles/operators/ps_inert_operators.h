/*
 * Each class here is registered by ENGINE_CLASS and overrides only Describe, which names
 * "PSOperator" as its base and binds nothing, so an object file's entry for one of these names
 * loads as an object with no members. None overrides Apply, so each step calls the PSOperator base
 * version, and a system holding one steps exactly as it would without it. Children keep their
 * place in the child order all the same, so the other operators' order is unchanged by their
 * presence.
 */
#pragma once
// Operators that object files may name and that load, save and sit in a system without any
// effect: no members of their own, an Apply that does nothing.
#include "sim/particles/emitters/ps_operator.h"

// The Describe of operators without members: base "PSOperator" only.
void DescribeAsOperator(ClassInfo& info);

// Like every class below, it adds no fields, so whatever values an object file gives it have no
// member to be bound to.
class PSCylPlacer : public PSOperator {
  ENGINE_CLASS(PSCylPlacer)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSWind : public PSOperator {
  ENGINE_CLASS(PSWind)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSTurbulence : public PSOperator {
  ENGINE_CLASS(PSTurbulence)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSStrip : public PSOperator {
  ENGINE_CLASS(PSStrip)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSMaskPlacer : public PSOperator {
  ENGINE_CLASS(PSMaskPlacer)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSModelPlacer : public PSOperator {
  ENGINE_CLASS(PSModelPlacer)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSRampShot : public PSOperator {
  ENGINE_CLASS(PSRampShot)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSPath : public PSOperator {
  ENGINE_CLASS(PSPath)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSModel : public PSOperator {
  ENGINE_CLASS(PSModel)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSLightning : public PSOperator {
  ENGINE_CLASS(PSLightning)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSFlock : public PSOperator {
  ENGINE_CLASS(PSFlock)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSAVelRamp : public PSOperator {
  ENGINE_CLASS(PSAVelRamp)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
class PSAttract : public PSOperator {
  ENGINE_CLASS(PSAttract)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
// A new inert operator follows the same two lines: ENGINE_CLASS and a Describe forwarding to
// DescribeAsOperator.
class PSAnmSprite : public PSOperator {
  ENGINE_CLASS(PSAnmSprite)
  void Describe(ClassInfo& info) override { DescribeAsOperator(info); }
};
