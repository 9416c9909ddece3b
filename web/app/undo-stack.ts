// The interface's undo history: two lists of transaction identifiers. The
// results themselves stay in the backend's journal; undo and redo move the
// identifiers between the lists.

export class UndoStack {
  readonly max: number;
  private undoList: string[] = [];
  private redoList: string[] = [];

  constructor(max = 100) {
    this.max = max;
  }

  get undoEntries(): readonly string[] {
    return this.undoList;
  }

  get redoEntries(): readonly string[] {
    return this.redoList;
  }

  /** Records a new undoable result; any redo history is gone. */
  push(txId: string): void {
    this.undoList.push(txId);
    if (this.undoList.length > this.max) this.undoList.splice(0, this.undoList.length - this.max);
    this.redoList = [];
  }

  top(): string | undefined {
    return this.undoList[this.undoList.length - 1];
  }

  isTop(txId: string): boolean {
    return this.undoList.length > 0 && this.top() === txId;
  }

  popUndo(): string | undefined {
    const txId = this.undoList.pop();
    if (txId !== undefined) this.redoList.push(txId);
    return txId;
  }

  popRedo(): string | undefined {
    const txId = this.redoList.pop();
    if (txId !== undefined) this.undoList.push(txId);
    return txId;
  }

  /**
   * Moves `txId` (its last occurrence) and everything pushed after it to the
   * redo list, in order; answers the moved entries newest first.
   */
  takeTo(txId: string): string[] {
    const at = this.undoList.lastIndexOf(txId);
    if (at < 0) return [];
    const moved = this.undoList.splice(at);
    this.redoList.push(...moved);
    return moved.reverse();
  }

  clear(): void {
    this.undoList = [];
    this.redoList = [];
  }
}
