// What the interim services of the reader tests answer.
#pragma once
