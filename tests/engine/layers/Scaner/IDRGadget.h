// The interface a higher layer offers to every layer.
#pragma once
