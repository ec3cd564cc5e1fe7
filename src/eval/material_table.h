// PLACEHOLDER: the evaluation task replaces this with the real material cache.
#pragma once
struct MaterialTable {};
