#pragma once
// Registration of the adventure game's classes, called once by the start-up sequence: the game
// module between the rendering classes and the scene module, the maze module after physics.

// Registers the game object, its settings and state, locations, the character and its
// controllers, hot spots, walkable areas, glyphs and pictures in their fixed order.
void RegisterGameModule();

// Registers the maze control.
void RegisterMazeModule();
