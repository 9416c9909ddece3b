// The time page's icon names, mapped to the Lucide set.
import type { Component } from 'svelte';
import ArrowUpRight from '@lucide/svelte/icons/arrow-up-right';
import Box from '@lucide/svelte/icons/box';
import ChevronLeft from '@lucide/svelte/icons/chevron-left';
import ChevronRight from '@lucide/svelte/icons/chevron-right';
import Download from '@lucide/svelte/icons/download';
import Folder from '@lucide/svelte/icons/folder';
import ListChecks from '@lucide/svelte/icons/list-checks';
import Play from '@lucide/svelte/icons/play';
import Plus from '@lucide/svelte/icons/plus';
import Scissors from '@lucide/svelte/icons/scissors';
import Search from '@lucide/svelte/icons/search';
import Settings from '@lucide/svelte/icons/settings-2';
import Square from '@lucide/svelte/icons/square';
import Timer from '@lucide/svelte/icons/timer';
import Trash from '@lucide/svelte/icons/trash-2';
import X from '@lucide/svelte/icons/x';

export const TIME_ICONS = {
  arrow: ArrowUpRight,
  box: Box,
  cl: ChevronLeft,
  cr: ChevronRight,
  download: Download,
  folder: Folder,
  review: ListChecks,
  play: Play,
  plus: Plus,
  split: Scissors,
  search: Search,
  settings: Settings,
  stop: Square,
  timer: Timer,
  trash: Trash,
  x: X,
} as const satisfies Record<string, Component<Record<string, unknown>>>;

export type TimeIconName = keyof typeof TIME_ICONS;
