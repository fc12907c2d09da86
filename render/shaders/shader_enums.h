/*
 * Gives each enum-typed shader property its vocabulary: one struct per kind, holding a kName and a
 * kTable of name-number pairs that RenderState and TexturePass bind their fields to.
 */
#pragma once
// The vocabularies of shader object files: one enum table a state kind, with the names and
// numbers the files use ("MultyplyAdd" is spelt as files spell it). A state's number in the
// table is not always the device's: the members' rules say how each reaches the device.
#include "core/members/enum_table.h"

// ColorOp and AlphaOp use Rule::Value, so each number here is the value the device gets; Disable
// (1) is the lowest one that is set.
struct TexOpEnum {
  static constexpr const char* kName = "enum_TexOp";
  static constexpr EnumEntry kTable[] = {
      {"Unknown", 0},  {"Disable", 1},  {"SelectArg1", 2},  {"SelectArg2", 3},  {"Modulate", 4},
      {"Modulate2x", 5},  {"Modulate4x", 6},  {"Add", 7},  {"AddSigned", 8},  {"AddSigned2x", 9},
      {"Subtract", 10},  {"AddSmooth", 11},  {"BlendDiffuseAlpha", 12},  {"BlendTextureAlpha", 13},
      {"BlendFactorAlpha", 14},  {"BlendTextureAlphaPM", 15},  {"BlendCurrentAlpha", 16},  {"Premodulate", 17},
      {"ModulateAlpha_AddColor", 18},  {"ModulateColor_AddAlpha", 19},  {"ModulateInvAlpha_AddColor", 20},
      {"ModulateInvColor_AddAlpha", 21},  {"BumpEnvMap", 22},  {"BumpEnvMapLuminance", 23},  {"DotProduct3", 24},
      {"MultyplyAdd", 25},  {"Lerp", 26},  {"", -1}};
};

// The four argument fields use Rule::ValueLess1: Diffuse (1) reaches the device as 0 and Specular
// (5) as 4.
struct TexArgEnum {
  static constexpr const char* kName = "enum_TexArg";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0}, {"Diffuse", 1}, {"Current", 2}, {"Texture", 3},
                                         {"TFactor", 4}, {"Specular", 5}, {"", -1}};
};

// AddressU and AddressV use Rule::Value: Wrap is sent as 1 and MirrorOnce as 5.
struct TexAddressEnum {
  static constexpr const char* kName = "enum_TexAddress";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0}, {"Wrap", 1},   {"Mirror", 2},     {"Clamp", 3},
                                         {"Border", 4},  {"MirrorOnce", 5}, {"", -1}};
};

// All three filters use Rule::ValueLess1: None (1) is sent as 0, Linear (3) as 2 and GaussianCubic
// (6) as 5.
struct TexFilterEnum {
  static constexpr const char* kName = "enum_TexFilter";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0},     {"None", 1},         {"Point", 2},
                                         {"Linear", 3},      {"Anisotropic", 4},  {"FlatCubic", 5},
                                         {"GaussianCubic", 6}, {"", -1}};
};

// Bound with Rule::UnlessUnset, so only Unknown (-1) is skipped. PassThru (0) and every other name
// are sent as their number, unchanged.
struct TexCoordIndexEnum {
  static constexpr const char* kName = "enum_TexCoordIndex";
  static constexpr EnumEntry kTable[] = {{"1", 1},
                                         {"2", 2},
                                         {"3", 3},
                                         {"Unknown", -1},
                                         {"PassThru", 0},
                                         {"CameraSpaceNormal", 0x10000},
                                         {"CameraSpacePosition", 0x20000},
                                         {"CameraSpaceReflectionVector", 0x30000},
                                         {"", -1}};
};

// Also Rule::UnlessUnset: Disable (0) is sent as 0, Count2 as 2, and Count3Projected's 259
// unchanged.
struct TexTMFlagsEnum {
  static constexpr const char* kName = "enum_TexTMFlags";
  static constexpr EnumEntry kTable[] = {{"Unknown", -1}, {"Disable", 0},  {"Count1", 1},
                                         {"Count2", 2},   {"Count3", 3},   {"Count4", 4},
                                         {"Count3Projected", 259}, {"Count4Projected", 260}, {"Projected", 256},
                                         {"", -1}};
};

// alphafunc and zfunc use Rule::Value: LessEqual is sent as 4 and Always as 8.
struct CmpFuncEnum {
  static constexpr const char* kName = "enum_CmpFunc";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0},      {"Never", 1},    {"Less", 2},
                                         {"Equal", 3},        {"LessEqual", 4}, {"Greater", 5},
                                         {"NotEqual", 6},     {"GreaterEqual", 7}, {"Always", 8},
                                         {"", -1}};
};

// fillmode uses Rule::Value: Solid is sent as 3.
struct FillModeEnum {
  static constexpr const char* kName = "enum_FillMode";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0}, {"Point", 1}, {"Wireframe", 2}, {"Solid", 3}, {"", -1}};
};

// cullmode uses Rule::Value. None (1) is sent as 1, so a file can turn culling off explicitly,
// which a dword property at 0 could not.
struct CullModeEnum {
  static constexpr const char* kName = "enum_CullMode";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0}, {"None", 1}, {"CW", 2}, {"CCW", 3}, {"", -1}};
};

// srcblend and destblend use Rule::Value: SrcAlpha reaches the device as 5.
struct BlendModeEnum {
  static constexpr const char* kName = "enum_BlendMode";
  static constexpr EnumEntry kTable[] = {
      {"Unknown", 0},       {"Zero", 1},         {"One", 2},          {"SrcColor", 3},
      {"InvSrcColor", 4},   {"SrcAlpha", 5},     {"InvSrcAlpha", 6},  {"DestAlpha", 7},
      {"InvDestAlpha", 8},  {"DestColor", 9},    {"InvDestColor", 10}, {"SrcAlphaSat", 11},
      {"BothSrcAlpha", 12}, {"BothInvSrcAlpha", 13}, {"BlendFactor", 14}, {"InvBlendFactor", 15},
      {"", -1}};
};

// Through Rule::Flag, True (1) sets 1 and False (2) sets 0, so the number 2 itself is never sent.
struct Bool3Enum {
  static constexpr const char* kName = "enum_bool3";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0}, {"True", 1}, {"False", 2}, {"", -1}};
};

// fogvertexmode uses Rule::ValueLess1: None (1) is sent as 0 and Linear (4) as 3.
struct FogVertexModeEnum {
  static constexpr const char* kName = "enum_FogVertexMode";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0}, {"None", 1},   {"Exp", 2},
                                         {"Exp2", 3},    {"Linear", 4}, {"", -1}};
};

// ShadeMode uses Rule::Value: Gouraud is sent as 2.
struct ShadeModeEnum {
  static constexpr const char* kName = "enum_ShadeMode";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0}, {"Flat", 1}, {"Gouraud", 2}, {"Phong", 3}, {"", -1}};
};

// All four material sources use Rule::ValueLess1: Material (1) is sent as 0 and Color2 (3) as 2.
struct MaterialSourceEnum {
  static constexpr const char* kName = "enum_MaterialSource";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0}, {"Material", 1}, {"Color1", 2}, {"Color2", 3}, {"", -1}};
};
