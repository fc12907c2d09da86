#pragma once
// Registers the object core's classes, in their fixed order: object, reference, group, the
// file, persist and signal servers, the string table and the core.
void RegisterCoreClasses();
