<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MenuExport</name>
    <message>
        <source>第%1页</source>
        <translation>Page %1</translation>
    </message>
    <message>
        <source>首页</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>菜单</source>
        <translation>Menu</translation>
    </message>
</context>
<context>
    <name>qv::AddressWindow</name>
    <message>
        <source>手机或点菜器上预览</source>
        <translation>Preview on a phone or ordering device</translation>
    </message>
    <message>
        <source>同一网络中的手机或点菜器扫码或输入地址即可看到菜谱：</source>
        <translation>On the same network, scan a code or enter an address on a phone or ordering device to see the menu:</translation>
    </message>
    <message>
        <source>本机没有连接网络，只能在本机打开 http://localhost:6061/ ！</source>
        <translation>This computer is not on a network: open http://localhost:6061/ on this computer only!</translation>
    </message>
    <message>
        <source>预览地址：</source>
        <translation>Preview address: </translation>
    </message>
</context>
<context>
    <name>qv::ExceptionReporter</name>
    <message>
        <source> OLE主键值错误!</source>
        <translation> OLE key value error!</translation>
    </message>
    <message>
        <source>除数不能为零!</source>
        <translation>Division by zero!</translation>
    </message>
    <message>
        <source>访问了无效的内存区域!</source>
        <translation>Invalid memory access!</translation>
    </message>
    <message>
        <source>数据库操作出现错误!</source>
        <translation>Database operation failed!</translation>
    </message>
    <message>
        <source>文件不能打开!</source>
        <translation>The file cannot be opened!</translation>
    </message>
    <message>
        <source>非法的类型转换!</source>
        <translation>Invalid type conversion!</translation>
    </message>
    <message>
        <source>数组的下标越界!</source>
        <translation>Array index out of range!</translation>
    </message>
    <message>
        <source>文件是只读的。请在文件属性中取消只读后再保存。</source>
        <translation>The file is read-only. Clear &quot;read-only&quot; in its properties, then save again.</translation>
    </message>
    <message>
        <source>没有读写它的权限。请让管理员放开这个文件和它所在文件夹的权限后再试。</source>
        <translation>No permission to read or write it. Ask an administrator to allow access to the file and its folder, then try again.</translation>
    </message>
    <message>
        <source>文件被锁定或正被其他程序使用。请关闭使用它的程序或解除锁定后再试。</source>
        <translation>The file is locked or in use by another program. Close that program or remove the lock, then try again.</translation>
    </message>
    <message>
        <source>磁盘已满。请删除不需要的文件，腾出空间后再保存。</source>
        <translation>The disk is full. Delete files you do not need to make room, then save again.</translation>
    </message>
    <message>
        <source>磁盘是只读的（例如写保护的U盘）。请把工作文件夹复制到可写的磁盘上再编辑。</source>
        <translation>The disk is read-only (for example a write-protected USB stick). Copy the workspace folder to a writable disk and edit it there.</translation>
    </message>
    <message>
        <source>文件不存在，可能已被移走或删除。请把文件放回原处后再试。</source>
        <translation>The file does not exist; it may have been moved or deleted. Put it back, then try again.</translation>
    </message>
    <message>
        <source>它所在的文件夹已不存在，可能已被移走、改名或U盘已拔出。请恢复文件夹后再试。</source>
        <translation>Its folder no longer exists; it may have been moved or renamed, or the USB stick was removed. Restore the folder, then try again.</translation>
    </message>
    <message>
        <source>读写磁盘时出错，U盘或网络磁盘可能已断开。请检查磁盘的连接后再试。</source>
        <translation>Disk read or write error; the USB stick or network drive may be disconnected. Check the connection, then try again.</translation>
    </message>
    <message>
        <source>图片格式无法识别或文件已损坏。请换一张完好的 JPG、PNG 或 BMP 图片。</source>
        <translation>The picture format is unknown or the file is damaged. Use an intact JPG, PNG or BMP picture.</translation>
    </message>
    <message>
        <source>它指向工作文件夹以外的位置，为安全起见不读也不写。请把真正的文件放进工作文件夹。</source>
        <translation>It points outside the workspace folder and is neither read nor written, for safety. Put the real file into the workspace folder.</translation>
    </message>
    <message>
        <source>它不是普通文件（而是文件夹、管道或设备）。请换成普通文件后再试。</source>
        <translation>It is not an ordinary file (but a folder, pipe or device). Replace it with an ordinary file, then try again.</translation>
    </message>
    <message>
        <source>无法显示图片</source>
        <translation>Cannot show picture</translation>
    </message>
    <message>
        <source>无法创建</source>
        <translation>Cannot create</translation>
    </message>
    <message>
        <source>无法保存</source>
        <translation>Cannot save</translation>
    </message>
    <message>
        <source>无法打开</source>
        <translation>Cannot open</translation>
    </message>
    <message>
        <source>无法读写</source>
        <translation>Cannot read or write</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>file</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>qv::KeyListDialog</name>
    <message>
        <source>删除选中的图片</source>
        <translation>Delete the selected picture</translation>
    </message>
    <message>
        <source>取消选择</source>
        <translation>Clear the selection</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>原始大小</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>快捷键列表</source>
        <translation>Keyboard shortcuts</translation>
    </message>
    <message>
        <source>左、上、右、下移 1 像素（任何控件有焦点时）</source>
        <translation>Move left, up, right, down by 1 pixel (whatever has the focus)</translation>
    </message>
    <message>
        <source>Ctrl+方向键</source>
        <translation>Ctrl+arrow</translation>
    </message>
    <message>
        <source>变窄、变矮、变宽、变高 1 像素</source>
        <translation>Narrower, shorter, wider, taller by 1 pixel</translation>
    </message>
    <message>
        <source>Shift+方向键</source>
        <translation>Shift+arrow</translation>
    </message>
    <message>
        <source>拖动时暂不吸附</source>
        <translation>No snapping while dragging</translation>
    </message>
    <message>
        <source>按住 Alt</source>
        <translation>Hold Alt</translation>
    </message>
    <message>
        <source>页面菜单</source>
        <translation>Page menu</translation>
    </message>
    <message>
        <source>菜单键</source>
        <translation>Menu key</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>按键</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>qv::Startup</name>
    <message>
        <source>此工作区已在另一个编辑器中打开，不能同时编辑！</source>
        <translation>This workspace is already open in another editor; it cannot be edited twice at once!</translation>
    </message>
    <message>
        <source>此工作区已在另一个编辑器中打开（主机%1，进程%2），不能同时编辑！</source>
        <translation>This workspace is already open in another editor (host %1, process %2); it cannot be edited twice at once!</translation>
    </message>
    <message>
        <source>
如该编辑器已经关闭，请删除%1后再启动！</source>
        <translation>
If that editor has already ended, delete %1 and start again!</translation>
    </message>
</context>
<context>
    <name>qv::TA</name>
    <message>
        <source>图片 %1</source>
        <translation>Picture %1</translation>
    </message>
</context>
<context>
    <name>qv::TB</name>
    <message>
        <source>菜品列表</source>
        <translation>Dish list</translation>
    </message>
</context>
<context>
    <name>qv::TForm1</name>
    <message>
        <source>QV-58电子菜谱界面编辑工具</source>
        <translation>QV-58 Menu Layout Editor </translation>
    </message>
    <message>
        <source>QV-58编辑器</source>
        <translation>QV-58 Editor</translation>
    </message>
    <message>
        <source>菜品类别     </source>
        <translation>Category     </translation>
    </message>
    <message>
        <source>图片名称：  </source>
        <translation>Picture:  </translation>
    </message>
    <message>
        <source>当前页面</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>图片左上角坐标X:        </source>
        <translation>Picture top left X:        </translation>
    </message>
    <message>
        <source>宽:</source>
        <translation>W:</translation>
    </message>
    <message>
        <source>高:</source>
        <translation>H:</translation>
    </message>
    <message>
        <source>点击「首页」编辑首页画面，点击「点菜」编辑点菜画面</source>
        <translation>Click &quot;Home&quot; to edit the home screens, &quot;Ordering&quot; to edit the ordering pages</translation>
    </message>
    <message>
        <source>首页  </source>
        <translation>Home  </translation>
    </message>
    <message>
        <source>点菜  </source>
        <translation>Ordering  </translation>
    </message>
    <message>
        <source>广告片   </source>
        <translation>Ad film   </translation>
    </message>
    <message>
        <source>添加图片</source>
        <translation>Add picture</translation>
    </message>
    <message>
        <source>删除图片</source>
        <translation>Delete pic.</translation>
    </message>
    <message>
        <source>添加菜品列表</source>
        <translation>Add dish list</translation>
    </message>
    <message>
        <source>删除菜品列表</source>
        <translation>Delete dish list</translation>
    </message>
    <message>
        <source>不显示</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>设为背景</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>删除背景</source>
        <translation>Del. backgr.</translation>
    </message>
    <message>
        <source>添加管理员</source>
        <translation>Add admin</translation>
    </message>
    <message>
        <source>上一页</source>
        <translation>Prev. page</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>保存 </source>
        <translation>Save </translation>
    </message>
    <message>
        <source>开启服务</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>对齐吸附</source>
        <translation>Snap to guides</translation>
    </message>
    <message>
        <source>界面语言将在编辑器重新启动后更改。</source>
        <translation>The interface language changes when the editor is started again.</translation>
    </message>
    <message>
        <source>本页未能完整载入，不能修改或保存!</source>
        <translation>This page could not be loaded completely; it cannot be changed or saved!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>本页的修改尚未保存，是否保存？</source>
        <translation>This page has unsaved changes. Save them?</translation>
    </message>
    <message>
        <source>上一级</source>
        <translation>Level up</translation>
    </message>
    <message>
        <source>下一级</source>
        <translation>Level down</translation>
    </message>
    <message>
        <source>当前级数</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>对齐与分布</source>
        <translation>Align and distribute</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>宽</source>
        <translation>W</translation>
    </message>
    <message>
        <source>高</source>
        <translation>H</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>左对齐</source>
        <translation>Align left</translation>
    </message>
    <message>
        <source>水平居中</source>
        <translation>Centre horizontally</translation>
    </message>
    <message>
        <source>右对齐</source>
        <translation>Align right</translation>
    </message>
    <message>
        <source>顶端对齐</source>
        <translation>Align top</translation>
    </message>
    <message>
        <source>垂直居中</source>
        <translation>Centre vertically</translation>
    </message>
    <message>
        <source>底端对齐</source>
        <translation>Align bottom</translation>
    </message>
    <message>
        <source>水平等距分布</source>
        <translation>Distribute horizontally</translation>
    </message>
    <message>
        <source>垂直等距分布</source>
        <translation>Distribute vertically</translation>
    </message>
    <message>
        <source>相同宽度</source>
        <translation>Same width</translation>
    </message>
    <message>
        <source>相同高度</source>
        <translation>Same height</translation>
    </message>
    <message>
        <source>历史版本</source>
        <translation>Version history</translation>
    </message>
    <message>
        <source>导出PDF</source>
        <translation>Export PDF</translation>
    </message>
    <message>
        <source>导出图片</source>
        <translation>Export pictures</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>PDF文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>已导出%1个画面。</source>
        <translation>%1 screen(s) exported.</translation>
    </message>
    <message>
        <source>菜单</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>页面菜单</source>
        <translation>Page menu</translation>
    </message>
    <message>
        <source>置于顶层</source>
        <translation>Bring to front</translation>
    </message>
    <message>
        <source>上移一层</source>
        <translation>Bring forward</translation>
    </message>
    <message>
        <source>下移一层</source>
        <translation>Send backward</translation>
    </message>
    <message>
        <source>置于底层</source>
        <translation>Send to back</translation>
    </message>
    <message>
        <source>复制一份</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>锁定</source>
        <translation>Lock</translation>
    </message>
    <message>
        <source>左移 1 像素</source>
        <translation>Left 1 pixel</translation>
    </message>
    <message>
        <source>右移 1 像素</source>
        <translation>Right 1 pixel</translation>
    </message>
    <message>
        <source>上移 1 像素</source>
        <translation>Up 1 pixel</translation>
    </message>
    <message>
        <source>下移 1 像素</source>
        <translation>Down 1 pixel</translation>
    </message>
    <message>
        <source>左移 10 像素</source>
        <translation>Left 10 pixels</translation>
    </message>
    <message>
        <source>右移 10 像素</source>
        <translation>Right 10 pixels</translation>
    </message>
    <message>
        <source>上移 10 像素</source>
        <translation>Up 10 pixels</translation>
    </message>
    <message>
        <source>下移 10 像素</source>
        <translation>Down 10 pixels</translation>
    </message>
    <message>
        <source>下一个元素</source>
        <translation>Next element</translation>
    </message>
    <message>
        <source>上一个元素</source>
        <translation>Previous element</translation>
    </message>
    <message>
        <source>显示网格</source>
        <translation>Show grid</translation>
    </message>
    <message>
        <source>吸附到网格</source>
        <translation>Snap to grid</translation>
    </message>
    <message>
        <source>网格间距 10 像素（否则 8 像素）</source>
        <translation>Grid spacing 10 pixels (else 8)</translation>
    </message>
    <message>
        <source>快捷键列表</source>
        <translation>Keyboard shortcuts</translation>
    </message>
    <message>
        <source>先选中一张图片或一个菜品列表</source>
        <translation>Select a picture or a dish list first</translation>
    </message>
    <message>
        <source>已在最上层</source>
        <translation>Already at the top</translation>
    </message>
    <message>
        <source>已在最下层</source>
        <translation>Already at the bottom</translation>
    </message>
    <message>
        <source>菜品列表总在图片之上：图片不能移到菜品列表上面</source>
        <translation>Dish lists are always above pictures: a picture cannot go above a dish list</translation>
    </message>
    <message>
        <source>菜品列表总在图片之上：菜品列表不能移到图片下面</source>
        <translation>Dish lists are always above pictures: a dish list cannot go below a picture</translation>
    </message>
    <message>
        <source>检查菜单</source>
        <translation>Check menu</translation>
    </message>
</context>
<context>
    <name>qv::TForm2</name>
    <message>
        <source>本页面背景</source>
        <translation>Background of this page</translation>
    </message>
    <message>
        <source>本菜类下所有已创建页面的背景</source>
        <translation>Background of every page made in this category</translation>
    </message>
    <message>
        <source>本菜类下所有已创建但未指定背景的页面的背景</source>
        <translation>Background of pages in this category without one</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>添加菜品</source>
        <translation>Add dish</translation>
    </message>
    <message>
        <source>添加图片</source>
        <translation>Add picture</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>在当前页面下添加一张菜品图片。</source>
        <translation>Add a dish picture to this page.</translation>
    </message>
    <message>
        <source>菜品</source>
        <translation>Dish</translation>
    </message>
    <message>
        <source>选择要添加的菜品。</source>
        <translation>Choose the dish to add.</translation>
    </message>
    <message>
        <source>菜品图片</source>
        <translation>Dish picture</translation>
    </message>
    <message>
        <source>选择一张图片作为菜品的缩略图及详情图。暂时没有菜品
图片的请选择默认图片。</source>
        <translation>Choose a picture for the dish thumbnail and detail view. Without a
dish picture yet, choose the default picture.</translation>
    </message>
    <message>
        <source>自定义图片</source>
        <translation>Own picture</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>默认图片</source>
        <translation>Default picture</translation>
    </message>
    <message>
        <source>呈现方式</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>确定是否显示菜品的缩略图。</source>
        <translation>Choose whether the dish thumbnail is shown.</translation>
    </message>
    <message>
        <source>显示缩略图</source>
        <translation>Show thumbnail</translation>
    </message>
    <message>
        <source>不显示缩略图</source>
        <translation>No thumbnail</translation>
    </message>
    <message>
        <source>在当前页面下添加一张图片。</source>
        <translation>Add a picture to this page.</translation>
    </message>
    <message>
        <source>图片选择</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>选择一张图片添加到当前界面。图片名称不要与菜品名称冲突。</source>
        <translation>Choose a picture to add to this screen. Its name must not clash with a dish name.</translation>
    </message>
    <message>
        <source>把所选图片设为背景</source>
        <translation>Use the chosen picture as background</translation>
    </message>
    <message>
        <source>将此图片设置为</source>
        <translation>Use this picture as</translation>
    </message>
    <message>
        <source>全部类别</source>
        <translation>All categories</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>请选择菜品！</source>
        <translation>Please choose a dish!</translation>
    </message>
    <message>
        <source>请选择菜品图片！</source>
        <translation>Please choose a dish picture!</translation>
    </message>
</context>
<context>
    <name>qv::TForm3</name>
    <message>
        <source>时</source>
        <translation>hours</translation>
    </message>
    <message>
        <source>分</source>
        <translation>min</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>sec</translation>
    </message>
    <message>
        <source>广告片设置</source>
        <translation>Ad film settings</translation>
    </message>
    <message>
        <source>启用广告片   </source>
        <translation>Play ad film   </translation>
    </message>
    <message>
        <source>广告片名称</source>
        <translation>Ad film</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose…</translation>
    </message>
    <message>
        <source>延迟时间</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>文件不存在!</source>
        <translation>The file does not exist!</translation>
    </message>
</context>
<context>
    <name>qv::TForm5</name>
    <message>
        <source>添加菜品</source>
        <translation>Add dish</translation>
    </message>
    <message>
        <source>菜品类别</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>当前菜品条数大于10条，只取前10条。</source>
        <translation>More than 10 dishes are chosen; only the first 10 are taken.</translation>
    </message>
</context>
<context>
    <name>qv::TForm6</name>
    <message>
        <source>字体</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>菜品字体</source>
        <translation>Dish font</translation>
    </message>
    <message>
        <source>更换字体</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>隶书</source>
        <translation>LiSu</translation>
    </message>
    <message>
        <source>楷体</source>
        <translation>KaiTi</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>qv::TForm7</name>
    <message>
        <source>以下文件缺失，程序无法运行！</source>
        <translation>The following files are missing; the menu cannot run!</translation>
    </message>
    <message>
        <source>以下图片分辨率过高，请调整为1024×768分辨率或更小分辨率的图片！</source>
        <translation>The following pictures are too large; make them 1024×768 or smaller!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1第%2行记录不完整！</source>
        <translation>%1 line %2: the record is incomplete!</translation>
    </message>
</context>
<context>
    <name>qv::TForm8</name>
    <message>
        <source>图片用途</source>
        <translation>Picture use</translation>
    </message>
    <message>
        <source>将此图片设置为</source>
        <translation>Use this picture as</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>qv::TForm9</name>
    <message>
        <source>编辑器V2.0适用版本:</source>
        <translation>Editor V2.0 for versions:</translation>
    </message>
    <message>
        <source>3.0；4.0；4.1；4.3；4.4；4.6；5.0；5.4；5.5；</source>
        <translation>3.0; 4.0; 4.1; 4.3; 4.4; 4.6; 5.0; 5.4; 5.5;</translation>
    </message>
    <message>
        <source>6.0x；6.1x；6.3x；6.4x；6.8x；</source>
        <translation>6.0x; 6.1x; 6.3x; 6.4x; 6.8x;</translation>
    </message>
    <message>
        <source>编辑器V2.1适用版本：</source>
        <translation>Editor V2.1 for versions:</translation>
    </message>
    <message>
        <source>5.1；5.2；5.3；6.6；6.7；</source>
        <translation>5.1; 5.2; 5.3; 6.6; 6.7;</translation>
    </message>
    <message>
        <source>编辑器V2.2适用版本:</source>
        <translation>Editor V2.2 for versions:</translation>
    </message>
    <message>
        <source>4.2；4.7；6.2；6.5；</source>
        <translation>4.2; 4.7; 6.2; 6.5;</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>QV-58电子菜谱界面编辑工具</source>
        <translation>QV-58 Menu Layout Editor </translation>
    </message>
</context>
<context>
    <name>qv::canvas</name>
    <message>
        <source>图片文件不存在!</source>
        <translation>: picture file not found!</translation>
    </message>
    <message>
        <source>图片文件不能读取!</source>
        <translation>: picture file cannot be read!</translation>
    </message>
    <message>
        <source>无效图片!</source>
        <translation>: invalid picture!</translation>
    </message>
    <message>
        <source>图片格式错误!</source>
        <translation>: picture format not supported!</translation>
    </message>
    <message>
        <source>00首页</source>
        <translation>00Home</translation>
    </message>
    <message>
        <source>不显示</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
</context>
<context>
    <name>qv::commands</name>
    <message>
        <source>图片格式错误!</source>
        <translation>: picture format not supported!</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>拖入图片</source>
        <translation>Drop picture</translation>
    </message>
    <message>
        <source>不是图片文件，不能添加！</source>
        <translation> is not a picture file and cannot be added!</translation>
    </message>
    <message>
        <source>微调</source>
        <translation>Nudge</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>开启服务</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>停止服务</source>
        <translation>Stop preview</translation>
    </message>
    <message>
        <source>菜品</source>
        <translation>Dish </translation>
    </message>
    <message>
        <source>未能显示！</source>
        <translation> could not be shown!</translation>
    </message>
    <message>
        <source>设为背景</source>
        <translation>Set as background</translation>
    </message>
    <message>
        <source>删除背景</source>
        <translation>Delete background</translation>
    </message>
    <message>
        <source>添加菜品列表</source>
        <translation>Add dish list</translation>
    </message>
    <message>
        <source>删除菜品列表</source>
        <translation>Delete dish list</translation>
    </message>
    <message>
        <source>删除图片</source>
        <translation>Delete picture</translation>
    </message>
    <message>
        <source>缩略图</source>
        <translation>Thumbnail</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>不显示</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>已经添加管理员!</source>
        <translation>The admin button is already added!</translation>
    </message>
    <message>
        <source>添加管理员</source>
        <translation>Add admin</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>数据保存完成！</source>
        <translation>Saved.</translation>
    </message>
    <message>
        <source>超过最大图片数量!</source>
        <translation>Too many pictures on this page!</translation>
    </message>
    <message>
        <source>超过最大菜品列表数量!</source>
        <translation>Too many dish lists on this page!</translation>
    </message>
    <message>
        <source>对应此菜品的图片已存在，是否替换？</source>
        <translation>This dish already has a picture. Replace it?</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>图片名称不能含有非法字符!</source>
        <translation>: the picture name contains characters that are not allowed!</translation>
    </message>
    <message>
        <source>图片不存在!</source>
        <translation>: picture not found!</translation>
    </message>
    <message>
        <source>无效图片!</source>
        <translation>: invalid picture!</translation>
    </message>
    <message>
        <source>图片过大，请将其修改为1024*768分辨率的图片！</source>
        <translation>: picture too large; make it 1024*768!</translation>
    </message>
    <message>
        <source>添加图片</source>
        <translation>Add picture</translation>
    </message>
    <message>
        <source>图片在TP文件夹中已存在，是否替换？</source>
        <translation>: a picture of this name is already in the TP folder. Replace it?</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>输入数值</source>
        <translation>Enter value</translation>
    </message>
    <message>
        <source>对齐</source>
        <translation>Align</translation>
    </message>
    <message>
        <source>等距分布</source>
        <translation>Distribute</translation>
    </message>
    <message>
        <source>相同宽度</source>
        <translation>Same width</translation>
    </message>
    <message>
        <source>相同高度</source>
        <translation>Same height</translation>
    </message>
    <message>
        <source>复制一份</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>该页所在的类别已不在菜单中</source>
        <translation>The category of this page is no longer in the menu</translation>
    </message>
</context>
<context>
    <name>qv::commands::EditHistory</name>
    <message>
        <source>记录文件已在编辑器外被修改，撤销记录已清空</source>
        <translation>A record file was changed outside the editor; the undo history was cleared</translation>
    </message>
</context>
<context>
    <name>qv::commands::MenuCheckDialog</name>
    <message>
        <source>首页 %1 级</source>
        <translation>Home level %1</translation>
    </message>
    <message>
        <source>点菜 %1类 第%2页</source>
        <translation>Ordering %1, page %2</translation>
    </message>
    <message>
        <source>图片 %1 不存在</source>
        <translation>Picture %1 is missing</translation>
    </message>
    <message>
        <source>图片 %1 不能读取</source>
        <translation>Picture %1 cannot be read</translation>
    </message>
    <message>
        <source>图片 %1 为 %2×%3，超过 %4×%5</source>
        <translation>Picture %1 is %2×%3, larger than %4×%5</translation>
    </message>
    <message>
        <source>图片 %1 有 %2 KB，超过 %3 KB</source>
        <translation>Picture %1 has %2 KB, more than %3 KB</translation>
    </message>
    <message>
        <source>菜品 %1 已不在菜品表中</source>
        <translation>Dish %1 is no longer in the dish list</translation>
    </message>
    <message>
        <source>菜品 %1 的价格不是数字</source>
        <translation>The price of dish %1 is not a number</translation>
    </message>
    <message>
        <source>元素超出屏幕</source>
        <translation>The element is off the screen</translation>
    </message>
    <message>
        <source>元素被上面的元素完全遮住</source>
        <translation>The element is wholly hidden under the ones above it</translation>
    </message>
    <message>
        <source>菜品 %1 的名称和价格超出元素宽度</source>
        <translation>The name and price of dish %1 are wider than the element</translation>
    </message>
    <message>
        <source>记录的位置或大小不是数字：%1</source>
        <translation>The record&apos;s position or size is not a number: %1</translation>
    </message>
    <message>
        <source>菜品 %1 不在任何页面上</source>
        <translation>Dish %1 is on no page</translation>
    </message>
    <message>
        <source>没有图片打开这一级</source>
        <translation>No picture opens this level</translation>
    </message>
    <message>
        <source>TP 中的图片 %1 没有用到</source>
        <translation>Picture %1 in TP is not used</translation>
    </message>
    <message>
        <source>整个菜单</source>
        <translation>Whole menu</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>缩小图片</source>
        <translation>scale the picture down</translation>
    </message>
    <message>
        <source>删除记录</source>
        <translation>remove the record</translation>
    </message>
    <message>
        <source>移回屏幕</source>
        <translation>move it back onto the screen</translation>
    </message>
    <message>
        <source>移除未用图片</source>
        <translation>remove the unused picture</translation>
    </message>
    <message>
        <source>检查菜单</source>
        <translation>Check menu</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>打开页面</source>
        <translation>Open page</translation>
    </message>
    <message>
        <source>修复</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>重新检查</source>
        <translation>Check again</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>正在检查……</source>
        <translation>Checking…</translation>
    </message>
    <message>
        <source>检查失败</source>
        <translation>The check failed</translation>
    </message>
    <message>
        <source>检查已取消，以下是已找到的 %1 个问题</source>
        <translation>Check cancelled; %1 problem(s) found so far</translation>
    </message>
    <message>
        <source>没有发现问题</source>
        <translation>No problems found</translation>
    </message>
    <message>
        <source>发现 %1 个问题</source>
        <translation>%1 problem(s) found</translation>
    </message>
    <message>
        <source>（可%1）</source>
        <translation> (repair: %1)</translation>
    </message>
    <message>
        <source>此问题已有变化，请重新检查菜单</source>
        <translation>This problem has changed; please check the menu again</translation>
    </message>
    <message>
        <source>请先进入首页或点菜模式，修复才能撤销</source>
        <translation>Enter Home or Ordering first, so that the repair can be undone</translation>
    </message>
    <message>
        <source>（已%1）</source>
        <translation> (repaired: %1)</translation>
    </message>
</context>
<context>
    <name>qv::commands::VersionsDialog</name>
    <message>
        <source>恢复历史版本</source>
        <translation>Restore version</translation>
    </message>
    <message>
        <source>历史版本</source>
        <translation>Version history</translation>
    </message>
    <message>
        <source>恢复此版本</source>
        <translation>Restore this version</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>当时</source>
        <translation>Then</translation>
    </message>
    <message>
        <source>现在</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>还没有历史版本：每次保存改动之前，记录文件和图片会先存入历史。</source>
        <translation>No versions yet: before each save that changes them, the record files and pictures are kept in the history.</translation>
    </message>
    <message>
        <source>首页 %1</source>
        <translation>Home %1</translation>
    </message>
    <message>
        <source>点菜 %1 第%2页</source>
        <translation>Ordering %1, page %2</translation>
    </message>
    <message>
        <source>%1张图片</source>
        <translation>%1 picture(s)</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>这个版本没有改动页面，只改动了图片。</source>
        <translation>This version changed no page, only pictures.</translation>
    </message>
</context>
<context>
    <name>qv::desktop</name>
    <message>
        <source>图片名称</source>
        <translation>: picture name</translation>
    </message>
    <message>
        <source>广告片名称</source>
        <translation>: ad film name</translation>
    </message>
    <message>
        <source>不能含有换行符或控制字符！</source>
        <translation> must not contain line breaks or control characters!</translation>
    </message>
    <message>
        <source>含有不能保存的字符，请改名后再选择！</source>
        <translation> has characters that cannot be saved; rename the file and choose it again!</translation>
    </message>
    <message>
        <source>过长，不能超过20个字节（一个汉字占两个字节）！</source>
        <translation> is too long: at most 20 bytes (a Chinese character takes two)!</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>图片分辨率大于1024×768，是否将其缩小到1024×768以内后存入TP文件夹？</source>
        <translation>: the picture is larger than 1024×768. Shrink it to fit 1024×768 and store it in the TP folder?</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>不保存</source>
        <translation>Don&apos;t save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
